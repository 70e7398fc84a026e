// The evaluation entry: one call for every variant and phase.
#pragma once

#include "board/state.h"
#include "board/types.h"

// Static score of the current position, positive when the side to move
// stands better.
int evaluate(Position& pos);
// Classifies the position as Opening, Middlegame or Endgame.
int compute_game_phase(Position& pos);
