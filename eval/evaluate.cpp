#include "eval/evaluate.h"

int evaluate() { return 0; }
int compute_game_phase() { return Opening; }
