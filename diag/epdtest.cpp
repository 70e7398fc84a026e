#include "diag/epdtest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/diagram.h"
#include "board/files.h"
#include "board/notation.h"
#include "board/fen.h"
#include "board/numbers.h"
#include "board/position.h"
#include "board/record.h"
#include "board/state.h"
#include "play/think.h"
#include "proof/pnsearch.h"
#include "search/hash.h"
#include "search/input.h"
#include "search/output.h"
#include "search/timecontrol.h"

namespace {

constexpr int EPD_LINE_SIZE = 2000;  // 1999 characters and the NUL
// A suite is a text file of positions; reading stops after this much, so a
// huge file (or one without line ends) cannot keep the command busy for ever.
constexpr long SUITE_BYTE_LIMIT = 16L * 1024 * 1024;

struct SuiteReader {
    FILE* file;
    long bytes_read;
};

// Reads one suite line; the tail of an over-long line is dropped rather
// than taken as a line of its own. Returns 0 at the end of the file or of
// the byte budget.
int read_suite_line(SuiteReader& r, char* line) {
    int n = 0;
    int c = 0;
    while (r.bytes_read < SUITE_BYTE_LIMIT && (c = std::fgetc(r.file)) != EOF) {
        ++r.bytes_read;
        if (c == '\n') break;
        if (n < EPD_LINE_SIZE - 1) line[n++] = static_cast<char>(c);
    }
    line[n] = 0;
    return n > 0 || c == '\n' ? 1 : 0;
}

bool is_blank(const char* line) {
    for (; *line; ++line)
        if (*line != ' ' && *line != '\t' && *line != '\r' && *line != '\n') return false;
    return true;
}

int read_seconds(const char* text) {
    long seconds = 0;
    if (!read_number(text, &seconds, {0, 1000000, NumberEnd::Anything, NumberOutside::Refuse})) return 0;
    return static_cast<int>(seconds);
}

// Each suite position is searched as a game of its own: no earlier game's
// moves count for repetitions, nor its result. A position with two kings of
// a colour is skipped. Returns 0 when the line is skipped.
int set_up_suite_position(Position& pos, const char* line) {
    PositionSnapshot previous;
    save_position(pos, previous);
    set_board_from_fen(pos, line);
    if (has_surplus_king(pos)) {
        restore_position(pos, previous);
        std::fputs("Illegal position: more than one king of a colour; skipped.\n", stdout);
        return 0;
    }
    compute_keys(pos);
    thread_record->ply = 0;
    pos.ply = 0;
    record_position(*thread_record, pos, 0);
    game_result = InProgress;
    return 1;
}

// Searches one suite position and prints its statistics and verdict.
// Returns 1 when the engine's move solves the line.
int search_suite_position(Position& pos, const char* line, int move_time, AskUser ask) {
    pn_attacker = pos.white_to_move ? 0 : 1;
    clear_hash_tables();
    char diagram[BOARD_TEXT_SIZE];
    write_board(pos, diagram, 1);
    std::fputs(diagram, stdout);
    if (input_pending()) {
        char discarded[INPUT_LINE_SIZE];
        ask("", discarded);
    }

    time_manager.limits.move_time = move_time;
    long start = processor_ms();
    Move m = think(pos);
    long end = processor_ms();
    pos.ply = 0;
    print_statistics_block(pos, end - start, true);
    std::fputs("\n", stdout);

    char text[MOVE_TEXT_SIZE] = "";
    if (!is_null_move(m)) format_san(pos, text, m);
    int has_marker = 0;
    int solved = epd_line_solved(line, text, &has_marker);
    if (!has_marker) std::fputs("No best-move or avoid-move found!", stdout);
    std::fputs(solved ? "Solution found.\n" : "Solution not found.\n", stdout);
    return solved;
}

}  // namespace

int epd_line_solved(const char* line, const char* move_text, int* has_marker) {
    *has_marker = 1;
    // A search without a move solves nothing, not even an avoid-move line.
    bool named = move_text[0] && std::strstr(line, move_text);
    if (std::strstr(line, "bm")) return named ? 1 : 0;
    if (std::strstr(line, "am")) return move_text[0] && !named ? 1 : 0;
    *has_marker = 0;
    return 0;
}

void run_epd_test(Position& pos, AskUser ask) {
    char name[INPUT_LINE_SIZE];
    char answer[INPUT_LINE_SIZE];
    ask("\nName of EPD testsuite: ", name);
    ask("\nTime per move (s): ", answer);
    int move_time = read_seconds(answer) * 100;
    std::fputs("\n", stdout);

    FileOpen how;
    FILE* suite = open_regular_file(name, &how);
    if (!suite) {
        if (how == FileOpen::NotRegular) std::printf("The test suite %s is not a regular file.\n", name);
        else std::printf("Cannot open the test suite %s.\n", name);
        return;
    }
    static char line[EPD_LINE_SIZE];
    int read = 0, solved = 0;
    SuiteReader reader = {suite, 0};
    while (read_suite_line(reader, line)) {
        if (is_blank(line)) continue;
        if (!set_up_suite_position(pos, line)) continue;
        read += 1;
        solved += search_suite_position(pos, line, move_time, ask);
        std::printf("Solved: %d/%d\n", solved, read);
    }
    if (reader.bytes_read >= SUITE_BYTE_LIMIT)
        std::printf("The test suite is read only up to %ld bytes.\n", SUITE_BYTE_LIMIT);
    std::fclose(suite);
    std::fputs("\n", stdout);
}
