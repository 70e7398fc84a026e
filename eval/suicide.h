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

// The terms the fitted form of that evaluation reads, each White's count
// minus Black's: the pieces left to lose, the choices of move, the pieces
// of each kind (pawn, knight, bishop, rook, queen, king), the ranks the
// pawns have gained; and 1 with White to move, -1 with Black.
struct LosingGameTerms {
    static constexpr int KINDS = 6;
    int left = 0;
    int mobility = 0;
    int kinds[KINDS]{};
    int pawn_ranks = 0;
    int white_to_move = 0;
};
void losing_game_terms(Position& pos, LosingGameTerms* terms);

// How far the game has gone for that evaluation: 0 with 32 pieces on the
// board or more, LOSING_GAME_LATE_MAX with none.
inline constexpr int LOSING_GAME_LATE_MAX = 32;
int losing_game_lateness(Position& pos);

// Weights of the fitted form (White's view), one set for a full board and
// one for an empty one, blended by the lateness: with weights for the
// variant (index 0 suicide, 1 losers), the evaluation is the sum of each
// term times its blended weight, a bare king in losers still scored as
// won, and the two weights above are not read.
struct LosingGamePhaseWeights {
    int mobility = 0;
    int kinds[LosingGameTerms::KINDS]{};
    int pawn_ranks = 0;
    int tempo = 0;
};
struct LosingGameWeights {
    LosingGamePhaseWeights full, empty;
};
extern const LosingGameWeights* losing_game_weights[2];
