// Playing a move on the position and taking it back exactly.
#pragma once

#include <cstdint>

#include "board/types.h"

// Plays list[i]; writes undo_stack[ply] and raises ply. No legality test.
void make_move(Position& pos, const MoveList list, int i);
// Takes back list[i], which must be the move made last.
void unmake_move(Position& pos, const MoveList list, int i);

// Single-move forms for callers that hold one Move rather than a list.
inline void make_one_move(Position& pos, const Move& m) { make_move(pos, &m, 0); }
inline void unmake_one_move(Position& pos, const Move& m) { unmake_move(pos, &m, 0); }

// The hash_key that make_move of m would leave, computed without making it,
// so that a search can start loading the child's table entries early.
uint32_t key_after_move(const Position& pos, const Move& m);
