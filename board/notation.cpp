/*
 * Turns moves into coordinate or algebraic text and finds the legal move that a typed word names.
 * Matching runs the output side in reverse: match_input_move prints each generated move with
 * format_coord and compares the result with the word, so a change to that format also changes what
 * users may type. format_san reads the board before the move for captures and rival pieces, then
 * plays the move to look for check and takes it back. Generated moves are only pseudo-legal, so
 * both users of the generator pass their candidates through is_legal_move.
 */
#include "board/notation.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"

namespace {

// Indexed by piece code. Case carries the colour here, so a black knight dropped on f6 prints as
// n@f6, while san_letter gives N for both colours.
constexpr char coord_letter[PIECE_CODES] = {'F', 'P', 'p', 'N', 'n', 'K', 'k',
                                            'R', 'r', 'Q', 'q', 'B', 'b', 'E'};
constexpr char san_letter[PIECE_CODES] = {'F', 'P', 'P', 'N', 'N', 'K', 'K',
                                          'R', 'R', 'Q', 'Q', 'B', 'B', 'E'};

// Out-of-range values (a foreign or null move) print as the frame.
int cell(int sq) { return sq >= 0 && sq < BOARD_CELLS ? sq : 0; }
// file_of counts files from 1, so the e-file gives 'a' + 5 - 1 = 'e'.
char file_char(int sq) { return static_cast<char>('a' + file_of[cell(sq)] - 1); }
int rank_digit(int sq) { return rank_of[cell(sq)]; }
char letter_of(const char* table, int piece) {
    return piece >= 0 && piece < PIECE_CODES ? table[piece] : '?';
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A shorter text ends the loop by itself: its final 0 differs from the other's next letter, so
// e2e4 and e2e4q are unequal and neither is read past its end.
bool same_text_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (fold(*a) != fold(*b)) return false;
        if (!*a) return true;
    }
}

// The first other piece of the same kind that may also legally go to m.to.
bool find_rival(Position& pos, const Move& m, int piece, Move* rival) {
    MoveList list;
    generate_moves(pos, list);
    const int n = pos.gen_count;
    for (int i = 0; i < n; ++i) {
        const Move& r = list[i];
        // A drop has from 0, a frame cell, whose code never equals a piece's, so drops are no
        // rivals.
        if (r.to != m.to || r.from == m.from || pos.board[r.from] != piece) continue;
        // Tested last because it is the costly step. A pinned piece fails it and so does not force
        // a longer move text.
        if (is_legal_move(pos, list, i)) {
            *rival = r;
            return true;
        }
    }
    return false;
}

}  // namespace

void format_coord(char* out, const Move& m) {
    // from 0 marks a drop, and promoted then holds the piece dropped.
    if (m.from == 0) {
        std::snprintf(out, MOVE_TEXT_SIZE, "%c@%c%d", letter_of(coord_letter, m.promoted),
                      file_char(m.to), rank_digit(m.to));
        return;
    }
    const char* suffix = "";
    switch (m.promoted) {
        case 0: break;
        case WhiteKnight: case BlackKnight: suffix = "n"; break;
        case WhiteKing: case BlackKing: suffix = "k"; break;
        case WhiteRook: case BlackRook: suffix = "r"; break;
        case WhiteBishop: case BlackBishop: suffix = "b"; break;
        // Any other nonzero code prints as a queen; the colour of the promoted piece is not shown.
        default: suffix = "q"; break;
    }
    std::snprintf(out, MOVE_TEXT_SIZE, "%c%d%c%d%s", file_char(m.from), rank_digit(m.from),
                  file_char(m.to), rank_digit(m.to), suffix);
}

void format_san(Position& pos, char* out, const Move& m) {
    // Put back before the move is played, so nothing the rival search does to it can reach
    // make_one_move.
    const int saved_ep = pos.ep_square;
    // Rivals and replies are counted among all moves, not captures only.
    const int from = m.from;
    const int to = m.to;
    const int p = pos.board[cell(from)];
    const bool capture = pos.board[cell(to)] != Empty;

    if (from == 0) {
        std::snprintf(out, MOVE_TEXT_SIZE, "%c@%c%d", letter_of(san_letter, m.promoted),
                      file_char(to), rank_digit(to));
    } else if (is_pawn(p)) {
        // An en-passant capture lands on an empty square, so without m.ep a capture such as exd6
        // would print as plain d6.
        if (!capture && !m.ep) {
            if (m.promoted)
                std::snprintf(out, MOVE_TEXT_SIZE, "%c%d=%c", file_char(to), rank_digit(to),
                              letter_of(san_letter, m.promoted));
            else
                std::snprintf(out, MOVE_TEXT_SIZE, "%c%d", file_char(to), rank_digit(to));
        } else if (m.promoted) {
            std::snprintf(out, MOVE_TEXT_SIZE, "%cx%c%d=%c", file_char(from), file_char(to),
                          rank_digit(to), letter_of(san_letter, m.promoted));
        } else {
            std::snprintf(out, MOVE_TEXT_SIZE, "%cx%c%d", file_char(from), file_char(to),
                          rank_digit(to));
        }
    } else if (m.castled) {
        std::snprintf(out, MOVE_TEXT_SIZE, "%s", (m.castled == 1 || m.castled == 3) ? "O-O" : "O-O-O");
    } else {
        const char letter = letter_of(san_letter, p);
        const char* x = capture ? "x" : "";
        Move rival;
        // Trying a rival makes a move: only where the undo stack has room.
        if (pos.ply < MAX_PLY && find_rival(pos, m, p, &rival)) {
            // The file letter tells the two apart unless they share a file. Knights on b1 and f3
            // give Nbd2; rooks on a1 and a5 give R1a3.
            if (file_of[rival.from] == file_of[cell(from)])
                std::snprintf(out, MOVE_TEXT_SIZE, "%c%d%s%c%d", letter, rank_digit(from), x,
                              file_char(to), rank_digit(to));
            else
                std::snprintf(out, MOVE_TEXT_SIZE, "%c%c%s%c%d", letter, file_char(from), x,
                              file_char(to), rank_digit(to));
        } else {
            std::snprintf(out, MOVE_TEXT_SIZE, "%c%s%c%d", letter, x, file_char(to), rank_digit(to));
        }
    }

    pos.ep_square = saved_ep;
    // Suicide has no check marks. The limit is one ply tighter than for the rivals, leaving room
    // for another ply on top of the move itself.
    if (variant != Suicide && pos.ply < MAX_PLY - 1) {
        make_one_move(pos, m);
        if (side_in_check(pos)) {
            const char* mark = side_has_legal_move(pos) ? "+" : "#";
            std::size_t len = std::strlen(out);
            // Room is needed for the mark and a new terminator: at length 14 they fill the last
            // two of the 16 bytes.
            if (len + 1 < static_cast<std::size_t>(MOVE_TEXT_SIZE)) {
                out[len] = mark[0];
                out[len + 1] = 0;
            }
        }
        unmake_one_move(pos, m);
    }
}

// Looks at the first four characters only, so e7e8q passes and so does z9z9. Each test rejects the
// terminator, which keeps a short word from being read past its end.
int looks_like_move(const char* word) {
    if (!is_letter(word[0])) return 0;
    if (!is_digit(word[1]) && word[1] != '@') return 0;
    if (!is_letter(word[2])) return 0;
    return is_digit(word[3]) ? 1 : 0;
}

int match_input_move(Position& pos, const char* word, Move* out) {
    MoveList list;
    int n = 0;
    bool captures_forced = false;
    if (variant == Losers) {
        generate_moves(pos, list, CapturesOnly);
        n = pos.gen_count;
        // Only real captures oblige: the quiet promotion pushes of the
        // captures-only list do not.
        int kept = 0;
        // Compacts in place; kept never runs ahead of i, so no unread entry is overwritten.
        for (int i = 0; i < n; ++i)
            if (list[i].captured != Empty) list[kept++] = list[i];
        n = kept;
        // One legal capture is enough to oblige. The list then stays captures only, and a quiet
        // move typed by the user finds no match.
        for (int i = 0; i < n && !captures_forced; ++i) captures_forced = is_legal_move(pos, list, i);
    }
    if (!captures_forced) {
        generate_moves(pos, list);
        n = pos.gen_count;
    }
    int found = 0;
    char text[MOVE_TEXT_SIZE];
    for (int i = 0; i < n; ++i) {
        format_coord(text, list[i]);
        if (!same_text_ignoring_case(text, word)) continue;
        // The cheap text comparison has already thinned the candidates. The loop goes on after a
        // hit, so of two legal moves with equal text the later one is returned.
        if (is_legal_move(pos, list, i)) {
            *out = list[i];
            found = 1;
        }
    }
    return found;
}
