// The evaluation of suicide and giveaway: the running material balance and
// one centralisation table. Returns the side to move's view.
#pragma once

#include "board/types.h"

int evaluate_suicide(Position& pos);

// The strong style's evaluation of the losing games (suicide, giveaway and
// losers): each piece a side still has to lose counts against it with
// losing_game_piece_weight (the king too in suicide, where it can be taken,
// but not in losers), and the difference in the two sides' choices of move
// with losing_game_mobility_weight (a side that must capture has only its
// captures; 0 leaves it out). A bare king in losers has won. Returns the
// side to move's view.
int evaluate_losing_game(Position& pos);
extern int losing_game_piece_weight;
extern int losing_game_mobility_weight;
