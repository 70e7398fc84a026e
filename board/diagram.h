// The text diagram of the board shown at the console and by the test suite.
#pragma once

// Room for the whole diagram and its NUL.
inline constexpr int BOARD_TEXT_SIZE = 1024;

#include "board/types.h"

// Writes the diagram, lines and all, into text (BOARD_TEXT_SIZE bytes). An
// odd orientation shows White at the bottom, an even one turns the board so
// Black is at the bottom.
void write_board(const Position& pos, char* text, int orientation);
