// The one legal-move test over a generated list: make the move, ask whether
// it left the mover's king attacked, take it back.
#pragma once

#include "board/types.h"

// 1 when list[i], generated for the current position, is legal here.
bool is_legal_move(Position& pos, const MoveList list, int i);
// The legal moves among list[0 .. count - 1], counting stops at enough.
int count_legal_moves(Position& pos, const MoveList list, int count, int enough = MAX_MOVES);
// Writes the indices of the legal moves among list[0 .. count - 1] into
// out, in list order; returns how many there are.
int legal_move_indices(Position& pos, const MoveList list, int count, int* out);
// Generates the side to move's moves (into its own list) and tells whether
// one of them is legal.
bool side_has_legal_move(Position& pos);
// Losers: the side to move has a legal capture, so only captures may be
// played (suicide's generation already gives only the captures then);
// false in the other variants.
bool losers_capture_obliged(Position& pos, const MoveList list, int count);
