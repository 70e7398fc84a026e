// The search's lines in UCI form: "info" lines with depth, selective depth,
// score, nodes, speed, time and the line in coordinates, and "info string"
// for everything meant for a person.
#pragma once

#include "board/types.h"

// Coordinate text as UCI writes it: drops carry an upper-case piece letter
// for either colour (P@e4).
void format_uci_move(char* out, const Move& m);

enum UciBound : int { UciExact = 0, UciLowerBound = 1, UciUpperBound = 2 };

// What an info line shows after the numbers: the principal variation of
// row 1 (kept as uci_line for the ponder move), the root move being
// searched (a bound from the root search), or nothing.
enum UciLine : int { UciWholeLine = 0, UciRootMove = 1, UciNoLine = 2 };

// An info line from the current search state: depth, seldepth, score (with
// its bound), nodes, nps, time and the line.
void print_uci_info(int score, int bound, int line);

// "info string " and the text.
void print_uci_string(const char* text);

// The moves of the last info line that showed a whole line.
extern Move uci_line[MAX_PLY];
extern int uci_line_length;
