#include "book/textbook.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/files.h"
#include "board/legal.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/report.h"
#include "board/state.h"
#include "book/bookpath.h"

TextBook text_book;

const char* text_book_name() {
    switch (variant) {
        case Crazyhouse: return "zh.opn";
        case Bughouse: return "bug.opn";
        case Suicide: return "suicide.opn";
        case Losers: return "losers.opn";
        default: return "normal.opn";
    }
}

namespace {

// Reads one book file character by character: a comment may span lines and
// then joins them, so the file cannot be taken line by line.
class BookReader {
public:
    explicit BookReader(FILE* f) : file_(f) {}

    void read() {
        int c;
        while (text_book.line_count < TEXT_BOOK_LINES && (c = std::fgetc(file_)) != EOF) {
            if (in_comment_) {
                if (c == '/') in_comment_ = false;
                continue;
            }
            take(c);
        }
        // An unfinished last line is not a line: leave nothing of it behind.
        if (text_book.line_count < TEXT_BOOK_LINES) clear_line(text_book.line_count);
    }

private:
    void take(int c) {
        switch (c) {
            case '/': in_comment_ = true; return;
            case '\n': end_line(); return;
            case ' ': case '\t': after_mark_ = false; return;
            case '!': case '?': case '=': mark(c); return;
            case '\r': {
                const int next = std::fgetc(file_);
                if (next == '\n') return end_line();
                if (next != EOF) std::ungetc(next, file_);
                break;
            }
            default: break;
        }
        store(c);
    }

    void store(int c) {
        after_mark_ = false;
        if (length_ >= TEXT_BOOK_LINE_CHARS) return;
        text_book.lines[text_book.line_count][length_++] = static_cast<char>(c);
    }

    void end_line() {
        after_mark_ = false;
        if (length_ == 0) return;
        text_book.line_count += 1;
        length_ = 0;
    }

    // The mark belongs to the move whose fourth character was read last; a
    // mark right after a mark makes the two-character codes.
    void mark(int c) {
        const int k = (length_ + 1) / 4;
        if (k >= 1) {
            uint8_t& slot = text_book.marks[text_book.line_count][k];
            if (after_mark_ && c == '?') slot = MarkInteresting;
            else if (after_mark_ && c == '!') slot = MarkDubious;
            else if (c == '!') slot = MarkGood;
            else if (c == '?') slot = MarkBad;
            else slot = MarkEven;
        }
        after_mark_ = true;
    }

    static void clear_line(int i) {
        std::memset(text_book.lines[i], 0, sizeof text_book.lines[i]);
        std::memset(text_book.marks[i], 0, sizeof text_book.marks[i]);
    }

    FILE* file_;
    int length_ = 0;
    bool in_comment_ = false;
    bool after_mark_ = false;
};

void seed_from_clock() { seed_random(static_cast<uint32_t>(std::time(nullptr))); }

// Candidates: one entry per line that offers the move, so moves that more
// lines share are chosen more often.
Move candidates[TEXT_BOOK_LINES];

// Appends the legal moves whose coordinate text is the four characters at
// text (in losers, only captures while one is legal).
int collect(Position& pos, const char* text, MoveList moves, int count, int n, bool captures_only) {
    char coord[MOVE_TEXT_SIZE];
    for (int i = 0; i < count; ++i) {
        if (captures_only && moves[i].captured == Empty) continue;
        format_coord(coord, moves[i]);
        if (std::strlen(coord) != 4 || std::memcmp(coord, text, 4) != 0) continue;
        if (is_legal_move(pos, moves, i)) candidates[n++] = moves[i];
    }
    return n;
}

}  // namespace

int load_text_book_file(const char* file_name) {
    std::memset(&text_book, 0, sizeof text_book);
    seed_from_clock();
    // A book that is no regular file (a pipe, a device) could block the
    // start-up or never end: it counts as missing.
    FileOpen how;
    FILE* f = open_regular_file(file_name, &how);
    if (!f) return 0;
    BookReader(f).read();
    std::fclose(f);
    return 1;
}

int load_text_book() { return load_text_book_file(book_file_path(text_book_name())); }

Move pick_text_book_move(Position& pos) {
    const int n = book_line_plies;
    const size_t prefix = static_cast<size_t>(4 * n);
    MoveList moves;
    generate_moves(pos, moves);
    const int count = pos.gen_count;
    const bool captures_only = losers_capture_obliged(pos, moves, count);

    int found = 0;
    bool preferred = false;
    for (int i = 0; i < text_book.line_count; ++i) {
        const char* line = text_book.lines[i];
        if (n != 0 && std::strncmp(line, book_line, prefix) != 0) continue;
        const int m = n + 1 < TEXT_BOOK_MOVE_SLOTS ? text_book.marks[i][n + 1] : int{MarkNone};
        if (m == MarkBad || m == MarkDubious) continue;
        if (m == MarkGood) {
            if (!preferred) found = 0;
            preferred = true;
        } else if (preferred) {
            continue;
        }
        if (std::strlen(line) >= prefix + 4) found = collect(pos, line + prefix, moves, count, found, captures_only);
    }
    if (found == 0) return null_move;
    report(LineKind::Book, "Book moves: %d", found);
    return candidates[next_random() % found];
}

Move choose_text_book_move(Position& pos) {
    seed_from_clock();
    return pick_text_book_move(pos);
}
