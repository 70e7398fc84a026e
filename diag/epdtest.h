// The EPD test suite: every position of a file searched with a fixed time,
// solved when the engine plays the best move or avoids the wrong one.
#pragma once

#include "board/types.h"
#include "search/input.h"

// Asks for the suite file and the seconds per move; a line waiting before
// a search is read (with ask) and dropped.
void run_epd_test(Position& pos, AskUser ask);

// 1 when move_text solves the EPD line: the line names it after a bm marker,
// or, without one, does not name it after an am marker. *has_marker is 0
// when the line has neither marker.
int epd_line_solved(const char* line, const char* move_text, int* has_marker);
