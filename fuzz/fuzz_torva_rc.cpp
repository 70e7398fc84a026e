// torva.rc: the input is the file. Its values must come out usable (table
// sizes above zero, table values within their bound) and the crazyhouse
// evaluation built from them must stay clear of mate scores and of
// arithmetic faults in a few positions with full hands.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "board/position.h"
#include "board/state.h"
#include "eval/evaluate.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/loop.h"
#include "fuzz/harness.h"
#include "proof/pnsearch.h"
#include "search/hash.h"
#include "eval/cache.h"

namespace {

constexpr const char* positions[] = {
    "setboard r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -",
    "setboard 4k3/8/8/8/8/8/8/4K3 w - -",
    "setboard rnb1kbnr/ppp2ppp/8/3pp3/3PP2q/8/PPP2PPP/RNBQKBNR b KQkq -",
};
constexpr const char* hands[] = {
    "holding [] []",
    "holding [PPPPPPPPNNBBRRQ] [pppppppnnbbrrq]",
    "holding [QQQQ] []",
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "\n==== torva.rc gave %s\n", what);
    std::abort();
}

void check_values() {
    if (tt_entries <= 0 || ecache_entries <= 0 || pn_node_capacity <= 0) fail("a table size of 0 or less");
    for (auto& row : tropism_distance_table)
        for (int d = 1; d <= 7; ++d)
            if (row[d] < -100000 || row[d] > 100000) fail("a distance value out of bounds");
    for (auto& row : king_attack_table)
        for (int v : row)
            if (v < -100000 || v > 100000) fail("a king-attack value out of bounds");
}

void evaluate_positions() {
    Position& pos = game_position();
    char line[INPUT_LINE_SIZE];
    for (const char* fen : positions)
        for (const char* hand : hands)
            for (const char* v : {"variant crazyhouse", "variant losers", "variant normal"}) {
                snprintf(line, sizeof line, "%s", v);
                handle_input_line(line);
                snprintf(line, sizeof line, "%s", fen);
                handle_input_line(line);
                snprintf(line, sizeof line, "%s", hand);
                handle_input_line(line);
                clear_eval_cache();
                int score = evaluate(pos);
                if (score <= -MATE_BOUND || score >= MATE_BOUND) fail("a mate score from the evaluation");
            }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::new_game();
    const int sizes[3] = {tt_entries, ecache_entries, pn_node_capacity};
    fuzz::write_file("torva.rc", data, size);
    read_configuration_values();
    check_values();
    build_tropism_tables();
    evaluate_positions();
    // The harness's tables stay allocated as they were.
    set_configuration_defaults();
    tt_entries = sizes[0];
    ecache_entries = sizes[1];
    pn_node_capacity = sizes[2];
    build_tropism_tables();
    return 0;
}
