// The principal-variation alpha-beta search below the root.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/context.h"

// The search's state (iteration depth, stop flag, principal variation, the
// path and the rest of the per-ply stack) is the context's: search/context.h.

// Score of the current position from the side to move's view; null_child is
// 1 only directly below a null move.
int search(Position& pos, SearchContext& c, int alpha, int beta, int depth, int null_child);

// Pieces of a colour (1 White, 0 Black) that attack the square.
int count_attackers(Position& pos, int square, int white);
// Right after a drop on square: the side now to move attacks the piece more
// often than the dropping side defends it.
bool drop_is_unsafe(Position& pos, int square);

// The null move changes the board key by this, so its positions never
// meet real ones in the tables.
inline constexpr uint32_t NULL_MOVE_KEY = 0xdeadbeef;

// The 4096-node time and input check shared with the quiescence search:
// 1 when the search has to stop now.
int search_must_stop();

// The check itself, every 4096 nodes: true (and the context's stop flag,
// abort_search, set) when the search has to unwind now.
bool search_stops_here(SearchContext& c);

// Row ply of the principal variation becomes move followed by row ply + 1.
void extend_pv(SearchContext& c, int at_ply, const Move& move);

// A node at this ply or deeper neither makes moves nor expands: the per-ply
// tables end at MAX_PLY, and a move made there would pass them.
inline constexpr int LAST_EXPANDING_PLY = MAX_PLY - 2;

// Suicide, and losers in the strong style: leaves are scored statically,
// without null move or futility.
bool static_losing_game();
// In losers with the strong style's search, a legal capture obliges: the
// list is cut to its captures when one of them is legal. Returns the count.
int keep_obliged_captures(Position& pos, MoveList moves, int count);
// The alpha-beta search's score of a side to move without a legal move in
// the losing games: a win, but a loss when checkmated in losers under the
// strong style's rule (the mated side loses, as xboard referees it).
bool no_move_loses(int in_check);
