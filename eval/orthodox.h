// The evaluation of normal chess, one function per game phase. Each probes
// and fills the evaluation cache itself and returns the side to move's view.
#pragma once

#include "board/types.h"

int evaluate_opening(Position& pos);
int evaluate_middlegame(Position& pos);
int evaluate_endgame(Position& pos);
