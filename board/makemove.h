// Playing a move on the position and taking it back exactly.
#pragma once

#include "board/types.h"

// Plays list[i]; writes undo_stack[ply] and raises ply. No legality test.
void make_move(const MoveList list, int i);
// Takes back list[i], which must be the move made last.
void unmake_move(const MoveList list, int i);

// Single-move forms for callers that hold one Move rather than a list.
inline void make_one_move(const Move& m) { make_move(&m, 0); }
inline void unmake_one_move(const Move& m) { unmake_move(&m, 0); }
