// Static exchange evaluation: what a capture (or a drop) wins or loses on
// its square when both sides go on capturing there with their cheapest
// piece, each free to stop when going on would lose.
#pragma once

#include "board/types.h"

// The material balance of the exchange that m starts, in centipawns from the
// mover's side, for the side to move before m is made. A drop counts what
// the opponent can win from the dropped piece. En-passant captures count as
// even trades.
int static_exchange(Position& pos, const Move& m);

// True when static_exchange(m) >= threshold, with a cheap answer first for
// a capture whose victim is worth at least its attacker.
bool exchange_at_least(Position& pos, const Move& m, int threshold);

// The exchange value of a piece code in the variant being played.
int exchange_value(int piece);
