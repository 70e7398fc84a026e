// The evaluation of normal chess, one function per game phase. Each probes
// and fills the evaluation cache itself and returns the side to move's view.
// The pawn cache behind them (pawn terms and files by pawn placement) is
// owned here and is one table that every search thread shares without a
// lock: its entries are checked words, and a mixed entry reads as a miss.
#pragma once

#include "board/types.h"

int evaluate_opening(Position& pos);
int evaluate_middlegame(Position& pos);
int evaluate_endgame(Position& pos);
