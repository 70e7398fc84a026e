// Runs the proof-number search on a fixed suicide and a fixed losers
// position until its arena is full (or the position is settled) and prints
// the nodes per second and how much of the arena the tree used. The node
// counts depend only on the positions and the capacity, so they also show
// when the search's tree changes.
// Usage: pn_bench [node capacity]

#include <cstdio>
#include <cstdlib>

#include "board/notation.h"
#include "board/fen.h"
#include "board/numbers.h"
#include "board/position.h"
#include "board/record.h"
#include "board/state.h"
#include "frontend/loop.h"
#include "proof/pnsearch.h"
#include "search/timecontrol.h"

namespace {

struct BenchPosition {
    int variant;
    const char* name;
    const char* fen;
};

constexpr BenchPosition positions[] = {
    {Suicide, "suicide", "rnbqkbnr/p1pppppp/8/1p6/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
    {Losers, "losers", "rnbqkbnr/pppp1ppp/4p3/8/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
};

void set_up(const BenchPosition& p) {
    Position& pos = game_position();
    variant = p.variant;
    set_piece_values(p.variant);
    set_board_from_fen(pos, p.fen);
    compute_keys(pos);
    rebuild_piece_list(pos);
    thread_record->ply = 0;
    pos.ply = 0;
    thread_record->keys[0] = pos.hash_key;
    game_result = InProgress;
}

int read_capacity(const char* text) {
    long v = 0;
    return read_number(text, &v, {1, PN_NODE_CAPACITY_MAX}) ? static_cast<int>(v) : PN_NODE_CAPACITY_DEFAULT;
}

}  // namespace

int main(int argc, char** argv) {
    Position& pos = game_position();
    pn_node_capacity = argc > 1 ? read_capacity(argv[1]) : PN_NODE_CAPACITY_DEFAULT;
    init_zobrist(pos);
    xboard_mode = 0;  // no input polling: every run ends by memory or proof
    post_mode = 0;
    time_manager.set_proof_budget(1 << 30);

    PnRunFigures figures[sizeof positions / sizeof positions[0]];
    Move moves[sizeof positions / sizeof positions[0]];
    int n = 0;
    // No reporter is installed: the search's own lines are not shown.
    for (const BenchPosition& p : positions) {
        set_up(p);
        prove_position(pos);
        figures[n] = pn_last_run;
        moves[n] = proof_move;
        ++n;
    }
    std::printf("Node capacity %d (%zu bytes a node)\n", pn_node_capacity, sizeof(PnNode));
    for (int i = 0; i < n; ++i) {
        const PnRunFigures& f = figures[i];
        const double secs = f.elapsed_ms * 0.001;
        char text[MOVE_TEXT_SIZE] = "none";
        if (!is_null_move(moves[i])) format_coord(text, moves[i]);
        std::printf("%-8s N: %d  iterations: %d  highest depth: %d  move: %s\n", positions[i].name,
                    f.nodes, f.iterations, f.greatest_ply, text);
        std::printf("         time: %.3f s  nodes/s: %.0f  arena: %zu of %zu bytes (%.1f%%)\n", secs,
                    secs > 0 ? f.nodes / secs : 0.0, f.arena_bytes_used, f.arena_bytes_total,
                    f.arena_bytes_total ? 100.0 * f.arena_bytes_used / f.arena_bytes_total : 0.0);
    }
    return 0;
}
