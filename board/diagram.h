// The text diagram of the board shown at the console and by the test suite.
#pragma once

#include <cstdio>

#include "board/types.h"

// An odd orientation shows White at the bottom, an even one turns the board
// so Black is at the bottom.
void print_board(const Position& pos, FILE* out, int orientation);
