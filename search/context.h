// The search context: everything one search thread keeps while it searches
// (move ordering, the principal variation, statistics, the stop flag, the
// root's results and a per-ply stack). The alpha-beta search, quiescence,
// move ordering and the root pass take it by reference; each helper thread
// of a parallel search has its own, and the engine's own thread's context
// (own_context()) is the one that reports and that the front end reads.
//
// Tables shared between searches are not part of it: the transposition and
// quiescence tables (search/hash.h), the evaluation cache (eval/cache.h) and
// the pawn cache stay owned by their units, and every search thread probes
// and stores into the same tables.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/hash.h"

struct KillerSlot {
    Move move;
    int count;
};
inline constexpr int KILLER_SLOTS = 3;

// The root moves a search chooses from. An interface may name them
// (searchmoves; none named: every legal move) and may ask for more lines
// than one (MultiPV): each further line is the best root move outside the
// lines found before it in the same iteration.
inline constexpr int MAX_ROOT_LINES = 256;
struct RootChoice {
    Move only[MAX_MOVES];         // the named moves
    int only_count;               // 0: every move
    Move taken[MAX_ROOT_LINES];   // first moves of this iteration's lines so far
    int taken_count;
};

// A node in check, or one whose static score was not taken.
inline constexpr int NO_STATIC_EVAL = -1000000;

// What the search keeps for the node at one ply (indexed by the position's
// ply, the undo-stack index).
struct PlyState {
    Move move{};          // the move that led to the node (the search path)
    int known_check = -1; // the move into the node told whether it gives check: 1 or 0; -1 not known
    int static_eval = NO_STATIC_EVAL;  // the node's static score when the strong search took it
    KillerSlot killers[KILLER_SLOTS]{};
};

struct SearchContext {
    // ---- Move ordering -------------------------------------------------
    uint32_t history[BOARD_CELLS][BOARD_CELLS]{};
    // The strong style: history by moving piece and target square, and the
    // counter move to the opponent's move by its piece and target square.
    int piece_history[PIECE_CODES][BOARD_CELLS]{};
    Move counter_moves[PIECE_CODES][BOARD_CELLS]{};
    // 1 while the line being searched is still the previous iteration's
    // principal variation. Every root pass sets it; order_moves consumes it.
    int follow_pv = 0;

    // ---- The principal variation ----------------------------------------
    // Triangular: row p holds the line found below the node at ply p, its
    // moves in columns p .. pv_length[p] - 1. Row 1 is the root's line.
    Move pv_table[MAX_PLY][MAX_PLY]{};
    int pv_length[MAX_PLY]{};

    // ---- The per-ply stack ----------------------------------------------
    PlyState stack[MAX_PLY]{};
    // The key of the line's position at each ply, for the repetition test;
    // the root, at ply 1, is the game record's last position.
    uint32_t line_keys[MAX_PLY + 1]{};

    // ---- Statistics and control -----------------------------------------
    SearchStats stats{};
    int iteration_depth = 1;
    // The stop flag: set (request_stop) when the input poll or the time
    // manager says the search has to unwind now (in a helper: when the
    // engine's own thread says so); every root pass clears it.
    int abort_search = 0;
    // 0 in the engine's own thread, 1 and up in the helpers: a helper never
    // decides (sets no game result) and stops when the own thread says so.
    // Only the own context (own_context()) reports.
    int helper = 0;

    // ---- The root, kept between the passes of one think -----------------
    int root_best_score = 0;
    int root_best_index = -1;
    int first_move_aborted = 0;   // the last root pass stopped before its first move returned
    int root_first_index = -1;    // the list index of the last pass's first move
    signed char last_depth = 0;   // the last iteration completed without abort
    // The last root pass found the game drawn by repetition or the fifty-move
    // rule before searching: the result is the same at every depth.
    bool root_draw_found = false;
    RootChoice root_choice{};

    void request_stop() { abort_search = 1; }
    bool stop_requested() const { return abort_search != 0; }

    // Before each alpha-beta search: no history, no killers, no counter moves.
    void clear_ordering();
    // Between iterations the killers stay but start counting afresh.
    void reset_killer_counts();
};

// Zeroes the context's statistics and the evaluation cache's counters (of
// the calling thread), as every think does before it searches.
void reset_search_stats(SearchContext& c);

// The engine's own thread's context: the search the front end starts, reads
// the statistics and the line of, and that prints while it searches. Tests
// that search directly build a context of their own.
SearchContext& own_context();
