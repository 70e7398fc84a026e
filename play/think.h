// Choosing the engine's move: the books, the proof-number search in suicide
// and losers, iterative deepening over the root search, learning, and the
// bughouse sit decision.
#pragma once

#include "board/types.h"

// Deepest iteration think runs (40); benchmarks lower it to search every
// position to the same depth.
inline constexpr int MAX_ITERATION = 40;
extern int iteration_limit;

// The move to play, or null_move. Leaves the position as found apart from
// ply, which the caller resets to 0.
Move think(Position& pos);
