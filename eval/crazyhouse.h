// The evaluation of crazyhouse, bughouse and losers: material on the board
// and in hand, piece-square and king-tropism terms that weigh more the more
// a side holds in hand, and king safety by the attacked squares around each
// king. Returns the side to move's view.
#pragma once

#include "board/types.h"

int evaluate_crazyhouse(Position& pos);
