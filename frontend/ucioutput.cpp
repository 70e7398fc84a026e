#include "frontend/ucioutput.h"

#include <cstdio>
#include <cstring>

#include "board/notation.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/rootsearch.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timecontrol.h"

Move uci_line[MAX_PLY];
int uci_line_length = 0;

namespace {

// The number of the further line the root search is looking for, 0 for the
// first line.
int uci_further_line = 0;

constexpr int INFO_SIZE = 8192;
// The last info line shown, without its time and speed.
char last_key[INFO_SIZE];

long search_ms() {
    const ClockReading now = read_clock();
    const ClockReading& start = time_manager.started();
    return (now.seconds - start.seconds) * 1000L + (now.millis - start.millis);
}

// Mate scores count plies from the root (the side to move mated at ply p
// scores p - MATE); UCI counts whole moves, negative when the engine is
// the one mated.
void write_score(char* out, size_t size, int score) {
    if (score > MATE_BOUND) std::snprintf(out, size, "mate %d", (MATE - score + 1) / 2);
    else if (score < -MATE_BOUND) std::snprintf(out, size, "mate -%d", (MATE + score) / 2);
    else std::snprintf(out, size, "cp %d", score);
}

}  // namespace

void format_uci_move(char* out, const Move& m) {
    format_coord(out, m);
    if (m.from == 0 && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
}

namespace {

// number: the line's MultiPV number, 0 when a single line is searched.
void show_info(int score, int bound, int line, int number) {
    const SearchContext& own = own_context();
    char info[INFO_SIZE];
    char score_text[32];
    write_score(score_text, sizeof score_text, score);
    const long ms = search_ms();
    const long nodes = searched_nodes();
    const long nps = ms > 0 ? static_cast<long>(nodes * 1000.0 / ms) : 0;
    // The root is ply 1: a node at ply p lies p - 1 moves deep.
    int seldepth = own.stats.deepest_ply - 1;
    if (seldepth < own.iteration_depth) seldepth = own.iteration_depth;
    const char* bound_text = bound == UciLowerBound ? " lowerbound"
                             : bound == UciUpperBound ? " upperbound" : "";
    char number_text[24] = "";
    if (number > 0) std::snprintf(number_text, sizeof number_text, " multipv %d", number);
    int length = std::snprintf(info, sizeof info,
                               "info depth %d seldepth %d%s score %s%s nodes %ld nps %ld hashfull %d time %ld",
                               own.iteration_depth, seldepth, number_text, score_text, bound_text, nodes,
                               nps, hash_permille(), ms);

    // Everything but time, speed and fill, and the search it belongs to: a
    // line the root search has just shown (the iteration's result, printed
    // again when the iteration ends) is not repeated.
    char key[INFO_SIZE];
    int key_length = std::snprintf(key, sizeof key, "%ld.%ld %d%s %s%s %ld", time_manager.started().seconds,
                                   time_manager.started().millis, own.iteration_depth, number_text, score_text,
                                   bound_text, nodes);

    char text[MOVE_TEXT_SIZE];
    if (line == UciRootMove && !is_null_move(own.stack[1].move)) {
        format_uci_move(text, own.stack[1].move);
        length += std::snprintf(info + length, sizeof info - length, " pv %s", text);
        key_length += std::snprintf(key + key_length, sizeof key - key_length, " %s", text);
    } else if (line == UciWholeLine) {
        const int moves = own.pv_length[1] - 1;
        if (moves > 0) length += std::snprintf(info + length, sizeof info - length, " pv");
        for (int c = 1; c <= moves && length < INFO_SIZE - 2 * MOVE_TEXT_SIZE; ++c) {
            format_uci_move(text, own.pv_table[1][c]);
            length += std::snprintf(info + length, sizeof info - length, " %s", text);
            if (key_length < INFO_SIZE - 2 * MOVE_TEXT_SIZE)
                key_length += std::snprintf(key + key_length, sizeof key - key_length, " %s", text);
        }
        // The ponder move comes from the first line only.
        if (number <= 1) {
            uci_line_length = moves > 0 ? moves : 0;
            for (int c = 0; c < uci_line_length; ++c) uci_line[c] = own.pv_table[1][c + 1];
        }
    }
    if (std::strcmp(key, last_key) == 0) return;
    std::snprintf(last_key, sizeof last_key, "%s", key);
    std::printf("%s\n", info);
}

}  // namespace

void print_uci_info(int score, int bound, int line) {
    if (uci_further_line > 0) return;
    show_info(score, bound, line, root_lines > 1 ? 1 : 0);
}

void print_uci_string(const char* text) { std::printf("info string %s\n", text); }

namespace {

class UciReporter final : public Reporter {
public:
    void iteration(int score) override { print_uci_info(score, UciExact, UciWholeLine); }
    // A new best or a fail high shows the move being searched with a lower
    // bound, a fail low shows no move.
    void root_move(RootLine kind, int score, const char*) override {
        if (kind == RootLine::FailLow) print_uci_info(score, UciUpperBound, UciNoLine);
        else print_uci_info(score, UciLowerBound, UciRootMove);
    }
    void root_move_searched(const Move& move, int number) override {
        if (search_ms() < CURRMOVE_AFTER_MS) return;
        char text[MOVE_TEXT_SIZE];
        format_uci_move(text, move);
        std::printf("info depth %d currmove %s currmovenumber %d\n", own_context().iteration_depth, text, number);
    }
    void begin_further_line(int number) override { uci_further_line = number; }
    void further_line(int score) override { show_info(score, UciExact, UciWholeLine, uci_further_line); }
    void book_move(const Move& move) override {
        char coord[MOVE_TEXT_SIZE];
        format_uci_move(coord, move);
        char text[MOVE_TEXT_SIZE + 16];
        std::snprintf(text, sizeof text, "book move %s", coord);
        print_uci_string(text);
    }
    void line(LineKind, const char* text) override {
        if (text[0]) print_uci_string(text);
    }
};

UciReporter uci;

}  // namespace

Reporter& uci_reporter() { return uci; }
