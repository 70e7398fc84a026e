// Searches a fixed set of positions to a fixed iteration depth, with every
// table, the history and the killers cleared between positions, and prints
// the node total: the search's signature. A change that should not alter the
// search must leave the total unchanged.
// Usage: search_bench [normal depth] [crazyhouse depth]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/holdings.h"
#include "board/position.h"
#include "board/state.h"
#include "eval/cache.h"
#include "frontend/clock.h"
#include "play/think.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/rootsearch.h"
#include "search/timecontrol.h"

namespace {

struct BenchPosition {
    int variant;
    const char* fen;
    const char* holding;  // "holding [white] [black]" or empty
};

constexpr BenchPosition positions[] = {
    {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
    {Normal, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", ""},
    {Normal, "r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N1P/PP1P1PP1/RNBQR1K1 b - - 0 9", ""},
    {Normal, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8", ""},
    {Normal, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", ""},
    {Normal, "6k1/5pp1/7p/8/8/P5P1/5PKP/3r4 w - - 0 40", ""},
    {Crazyhouse, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
    {Crazyhouse, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1",
     "holding [P] [N]"},
    {Crazyhouse, "r2q1rk1/ppp2ppp/2np1n2/4p3/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 0 1",
     "holding [BP] [NP]"},
};

void clear_every_table() {
    clear_hash_tables();
    for (int i = 0; i < tt_entries; ++i) quiesce_table[i] = QuiesceEntry{};
    clear_eval_cache();
    clear_ordering_tables();
}

void set_up(const BenchPosition& p) {
    variant = p.variant;
    set_piece_values(p.variant);
    for (int i = 0; i < PIECE_CODES; ++i) hand_value[i] = hand_value_default[i];
    set_board_from_fen(p.fen);
    fifty_count = 0;
    std::memset(holdings, 0, sizeof holdings);
    white_hand_value = black_hand_value = 0;
    if (p.holding[0]) parse_holding_command(p.holding);
    compute_keys();
    rebuild_piece_list();
    game_ply = 0;
    ply = 0;
    hash_history[0] = hash_key;
    game_result = InProgress;
    game_phase = Opening;
    book_line_plies = BOOK_PLY_LIMIT;
}

int read_depth(const char* text, int fallback) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    return (end != text && v >= 1 && v <= MAX_ITERATION) ? static_cast<int>(v) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int normal_depth = argc > 1 ? read_depth(argv[1], 8) : 8;
    const int drop_depth = argc > 2 ? read_depth(argv[2], 7) : 7;

    // The allocation lines and every thinking line go to /dev/null.
    const int saved_stdout = dup(1);
    if (!freopen("/dev/null", "w", stdout)) return 1;
    init_zobrist();
    alloc_hash_tables();
    alloc_eval_cache();
    xboard_mode = 0;
    post_mode = 0;
    fixed_move_time = 99999999;
    moves_per_control = 0;

    long total_nodes = 0;
    long per_position[sizeof positions / sizeof positions[0]];
    auto start = std::chrono::steady_clock::now();
    int n = 0;
    for (const BenchPosition& p : positions) {
        set_up(p);
        clear_every_table();
        iteration_limit = p.variant == Normal ? normal_depth : drop_depth;
        think();
        ply = 0;
        per_position[n++] = search_stats.nodes;
        total_nodes += search_stats.nodes;
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);
    for (int i = 0; i < n; ++i)
        std::printf("position %d (%s): %ld nodes\n", i + 1,
                    positions[i].variant == Normal ? "normal" : "crazyhouse", per_position[i]);
    std::printf("Depth %d (normal), %d (crazyhouse)\n", normal_depth, drop_depth);
    std::printf("Nodes: %ld\n", total_nodes);
    std::printf("Time: %.3f s\n", secs);
    std::printf("NPS: %.0f\n", secs > 0 ? total_nodes / secs : 0.0);
    free_hash_tables();
    free_eval_cache();
    return 0;
}
