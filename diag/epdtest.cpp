#include "diag/epdtest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/diagram.h"
#include "board/notation.h"
#include "board/position.h"
#include "play/think.h"
#include "proof/pnsearch.h"
#include "search/hash.h"
#include "search/input.h"
#include "search/output.h"
#include "search/timecontrol.h"

namespace {

constexpr int EPD_LINE_SIZE = 2000;  // 1999 characters and the NUL

// Reads one suite line; the tail of an over-long line is dropped rather
// than taken as a line of its own. Returns 0 at the end of the file.
int read_suite_line(FILE* f, char* line) {
    if (!std::fgets(line, EPD_LINE_SIZE, f)) return 0;
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] != '\n' && !std::feof(f)) {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {}
    }
    return 1;
}

bool is_blank(const char* line) {
    for (; *line; ++line)
        if (*line != ' ' && *line != '\t' && *line != '\r' && *line != '\n') return false;
    return true;
}

int read_seconds(const char* text) {
    char* end;
    long seconds = std::strtol(text, &end, 10);
    if (end == text || seconds < 0 || seconds > 1000000) return 0;
    return static_cast<int>(seconds);
}

// Searches one suite position and prints its statistics and verdict.
// Returns 1 when the engine's move solves the line.
int search_suite_position(const char* line, int move_time) {
    set_board_from_fen(line);
    pn_attacker = white_to_move ? 0 : 1;
    clear_hash_tables();
    compute_keys();
    // The repetition test reads the position's own key from the history.
    hash_history[game_ply] = hash_key;
    print_board(stdout, 1);
    if (input_pending()) {
        char discarded[INPUT_LINE_SIZE];
        read_command_line(discarded);
    }

    fixed_move_time = move_time;
    long start = processor_ms();
    Move m = think();
    long end = processor_ms();
    ply = 0;
    print_statistics_block(end - start, true);
    std::fputs("\n", stdout);

    char text[MOVE_TEXT_SIZE] = "";
    if (!is_null_move(m)) format_san(text, m);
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

void run_epd_test() {
    char name[INPUT_LINE_SIZE];
    char answer[INPUT_LINE_SIZE];
    std::fputs("\nName of EPD testsuite: ", stdout);
    read_command_line(name);
    std::fputs("\nTime per move (s): ", stdout);
    read_command_line(answer);
    int move_time = read_seconds(answer) * 100;
    std::fputs("\n", stdout);

    FILE* suite = std::fopen(name, "r");
    if (!suite) {
        std::printf("Cannot open the test suite %s.\n", name);
        return;
    }
    static char line[EPD_LINE_SIZE];
    int read = 0, solved = 0;
    while (read_suite_line(suite, line)) {
        if (is_blank(line)) continue;
        read += 1;
        solved += search_suite_position(line, move_time);
        std::printf("Solved: %d/%d\n", solved, read);
    }
    std::fclose(suite);
    std::fputs("\n", stdout);
}
