// The search's lines in UCI form: "info" lines with depth, selective depth,
// score, nodes, speed, time and the line in coordinates, and "info string"
// for everything meant for a person: the reporter of UCI mode.
#pragma once

#include "board/report.h"
#include "board/types.h"

// The reporter of UCI mode: the search's lines as info lines, the book move
// and every line of text as "info string" (empty lines are not shown).
Reporter& uci_reporter();

// Coordinate text as UCI writes it: drops carry an upper-case piece letter
// for either colour (P@e4).
void format_uci_move(char* out, const Move& m);

enum UciBound : int { UciExact = 0, UciLowerBound = 1, UciUpperBound = 2 };

// What an info line shows after the numbers: the principal variation of
// row 1 (kept as uci_line for the ponder move), the root move being
// searched (a bound from the root search), or nothing.
enum UciLine : int { UciWholeLine = 0, UciRootMove = 1, UciNoLine = 2 };

// An info line from the current search state: depth, seldepth, the line's
// number when more than one line is wanted (multipv), score (with its
// bound), nodes, nps, how full the transposition tables are (hashfull,
// permille), time and the line.
void print_uci_info(int score, int bound, int line);

// MultiPV: while the root search looks for a further line (2 and up),
// lines of the first (which carry "multipv 1") are not shown; the further
// line is shown (row 1) once it is found.
// A root move about to be searched is shown ("info depth D currmove M
// currmovenumber N") once the search has run long enough for an interface
// to want it (a short search shows none).
inline constexpr long CURRMOVE_AFTER_MS = 1000;

// "info string " and the text.
void print_uci_string(const char* text);

// The moves of the last info line that showed a whole line.
extern Move uci_line[MAX_PLY];
extern int uci_line_length;
