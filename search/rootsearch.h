// The root of the search: one pass over the root moves, and the aspiration
// windows the iterations run those passes with.
#pragma once

#include "board/types.h"

// State of the root, kept between the passes of one think (and read by the
// output and the front end).
extern int root_best_score;
extern int root_best_index;
extern int first_move_aborted;  // the last root pass stopped before its first move returned
extern signed char last_depth;  // the last iteration completed without abort
// The last root pass found the game drawn by repetition or the fifty-move
// rule before searching: the result is the same at every depth.
extern bool root_draw_found;

// Root moves the search leaves out (moves another search proved to lose),
// or none: set by the caller for one think, never to every legal move.
using RootMoveSkip = bool (*)(const Move&);
extern RootMoveSkip root_move_skipped;

// One pass over the root moves; leaves its score in root_best_score and may
// set game_result (no legal move, repetition, fifty-move rule).
Move root_search(int alpha, int beta, int depth);

// The aspiration windows of one iteration: a narrow window around the last
// score, widened only after a fail. The driver runs root passes with the
// windows it is given until aspiration_next says the iteration is settled.
struct Aspiration {
    int last;       // the previous iteration's score
    int narrow;     // half-width of the first window
    int wide;       // width of the re-search windows
    int stage;      // which pass comes next
    int first_score;
    int fail;       // the score could not be settled: do not accept it
    int alpha;      // window of the next root pass
    int beta;
};
// Sets the first window around last for the current variant.
void aspiration_start(Aspiration& a, int last, int variant_code);
// Given the score of the pass just run and whether it was aborted: 1 and the
// next window in a.alpha/a.beta when another pass is needed, else 0.
int aspiration_next(Aspiration& a, int score, int aborted);
