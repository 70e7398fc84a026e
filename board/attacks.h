// Attack detection, check, legality after a move, and repetition.
#pragma once

#include "board/types.h"

int square_attacked(int sq, int by_white);
// 1 when the side to move is in check; always 0 in suicide.
int side_in_check();
// Called right after make_move of list[i].
int move_was_legal(const MoveList list, int i);
int is_draw_by_repetition();
