// Moves as text: coordinate and algebraic output, and matching typed moves.
#pragma once

#include "board/types.h"

inline constexpr int MOVE_TEXT_SIZE = 16;

void format_coord(char* out, const Move& m);
// m must be legal in the current position; the position is unchanged after.
void format_san(Position& pos, char* out, const Move& m);
int looks_like_move(const char* word);
// 1 and *out set when word names a legal move of the current position.
int match_input_move(Position& pos, const char* word, Move* out);
