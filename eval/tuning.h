// The tuner's view of the evaluation: a trial weight set that can be changed
// at run time, and the evaluation under it. The trial set never touches the
// evaluation or pawn caches. Only tools/tuning uses this.
#pragma once

#include "eval/weights.h"
#include "board/types.h"

// Tapers a normal-chess set that reads the root's phase: its endgame values
// start as the values that held in every phase (eval/weights.h).
void taper(OrthodoxWeights& w);

// Makes w the trial set (both variants' weights).
void set_trial_weights(const EvalWeights& w);
// The current position under the trial set, White's view: normal chess in
// the given phase, crazyhouse, bughouse and losers by the crazyhouse terms.
int trial_score(Position& pos, int phase);

// The evaluators' halves of the above.
void set_trial_orthodox(const OrthodoxWeights& w);
int trial_orthodox_score(Position& pos, int phase);
void set_trial_crazyhouse(const CrazyhouseWeights& w);
int trial_crazyhouse_score(Position& pos);
