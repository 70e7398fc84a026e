// The evaluation of normal chess, one function per game phase. Each probes
// and fills the evaluation cache itself and returns the side to move's view.
#pragma once

int evaluate_opening();
int evaluate_middlegame();
int evaluate_endgame();
