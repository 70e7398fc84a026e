// The search's signature: a fixed set of positions searched to fixed
// iteration depths, with every table, the history and the killers cleared
// between positions. The node total changes with any change to the search,
// the ordering, the tables or the evaluation. The benchmark program runs
// them; the test suite runs that program at TEST_DEPTHS.
#pragma once

#include <cstring>

#include "board/holdings.h"
#include "board/movegen.h"
#include "board/fen.h"
#include "board/position.h"
#include "board/record.h"
#include "board/state.h"
#include "eval/cache.h"
#include "play/think.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/timecontrol.h"

namespace signature {

struct BenchPosition {
    int variant;
    const char* fen;
    const char* holding;  // "holding [white] [black]" or empty
};

inline constexpr BenchPosition positions[] = {
    {Normal, START_FEN, ""},
    {Normal, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", ""},
    {Normal, "r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N1P/PP1P1PP1/RNBQR1K1 b - - 0 9", ""},
    {Normal, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8", ""},
    {Normal, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", ""},
    {Normal, "6k1/5pp1/7p/8/8/P5P1/5PKP/3r4 w - - 0 40", ""},
    {Crazyhouse, START_FEN, ""},
    {Crazyhouse, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1",
     "holding [P] [N]"},
    {Crazyhouse, "r2q1rk1/ppp2ppp/2np1n2/4p3/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 0 1",
     "holding [BP] [NP]"},
    {Bughouse, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1",
     "holding [NP] [B]"},
    {Bughouse, "r2qk2r/ppp2ppp/2n2n2/3pp3/1b1PP1b1/2N2N2/PPP2PPP/R1BQKB1R b KQkq - 0 1",
     "holding [Q] [RP]"},
    {Suicide, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - - 0 1", ""},
    {Suicide, "r1b1kb1r/p1pp1ppp/8/4p3/8/2N5/PPP2PPP/R1B1KB1R w - - 0 1", ""},
    {Losers, START_FEN, ""},
    {Losers, "r1bqkb1r/pppp1ppp/2n5/4p3/4n3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1", ""},
};
inline constexpr int POSITION_COUNT = sizeof positions / sizeof positions[0];

// Iteration depth per group of variants.
struct Depths {
    int normal;
    int drops;     // crazyhouse and bughouse
    int giveaway;  // suicide and losers
};
inline constexpr Depths FULL_DEPTHS = {8, 7, 7};
// The depths of the signature the test suite pins
// (tests/data/search-signature.txt); low enough for a sanitizer build.
inline constexpr Depths TEST_DEPTHS = {5, 4, 5};

inline const char* variant_name(int v) {
    switch (v) {
    case Normal: return "normal";
    case Crazyhouse: return "crazyhouse";
    case Bughouse: return "bughouse";
    case Suicide: return "suicide";
    default: return "losers";
    }
}

inline int depth_for(int v, const Depths& d) {
    if (v == Normal) return d.normal;
    if (v == Crazyhouse || v == Bughouse) return d.drops;
    return d.giveaway;
}

inline void clear_every_table() {
    clear_hash_tables();
    for (int i = 0; i < tt_entries; ++i) quiesce_table[i] = QuiesceEntry{};
    clear_eval_cache();
    own_context().clear_ordering();
}

inline void set_up(Position& pos, const BenchPosition& p) {
    variant = p.variant;
    set_piece_values(p.variant);
    for (int i = 0; i < PIECE_CODES; ++i) hand_value[i] = hand_value_default[i];
    set_board_from_fen(pos, p.fen);
    // A suicide search can leave the generator in captures-only mode, which
    // a FEN does not reset.
    pos.fifty_count = 0;
    std::memset(pos.holdings, 0, sizeof pos.holdings);
    pos.white_hand_value = pos.black_hand_value = 0;
    if (p.holding[0]) parse_holding_command(pos, p.holding);
    compute_keys(pos);
    rebuild_piece_list(pos);
    thread_record->ply = 0;
    pos.ply = 0;
    thread_record->keys[0] = pos.hash_key;
    game_result = InProgress;
    game_phase = Opening;
    book_line_plies = BOOK_PLY_LIMIT;
}

// Searches one position as the engine would: its own move in normal chess,
// crazyhouse and bughouse; in suicide and losers, where the engine's own move
// comes from the proof-number search, the alpha-beta search of analysis mode.
// Returns the nodes searched. The caller has allocated the tables and filled
// the keys; thinking output goes to standard output.
inline long search_position(Position& pos, const BenchPosition& p, const Depths& d) {
    set_up(pos, p);
    clear_every_table();
    xboard_mode = 0;
    post_mode = 0;
    time_manager.limits.move_time = 0;
    time_manager.limits.use_clock = false;  // depth alone ends every search
    time_manager.limits.moves_to_go = 0;
    const bool analysis = p.variant == Suicide || p.variant == Losers;
    analyze_mode = analysis ? 1 : 0;
    background_search = analysis ? 1 : 0;
    iteration_limit = depth_for(p.variant, d);
    think(pos);
    pos.ply = 0;
    analyze_mode = 0;
    background_search = 0;
    iteration_limit = MAX_ITERATION;
    time_manager.limits.use_clock = true;
    return own_context().stats.nodes;
}

}  // namespace signature
