// The search driver: iterative deepening over the root search.
#pragma once

#include "board/types.h"

// State of the driver, kept between the calls of one think (and read by
// the output and the front end).
extern int root_best_score;
extern int root_best_index;
extern int first_move_aborted;  // the last root pass stopped before its first move returned
extern signed char last_depth;  // the last iteration completed without abort
// The proof-number search's answer in suicide and losers, and its budget.
extern Move proof_move;
extern int proof_time_budget;

// Deepest iteration think runs (40); benchmarks lower it to search every
// position to the same depth.
inline constexpr int MAX_ITERATION = 40;
extern int iteration_limit;

// The move to play, or null_move. Leaves the position as found apart from
// ply, which the caller resets to 0.
Move think();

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
