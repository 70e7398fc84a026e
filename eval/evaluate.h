// The evaluation entry: one call for every variant and phase.
#pragma once

#include "board/state.h"

// Static score of the current position, positive when the side to move
// stands better.
int evaluate();
// Classifies the position as Opening, Middlegame or Endgame.
int compute_game_phase();
