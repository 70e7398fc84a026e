/*
 * Keeps the choice of weight set and passes trial weights and trial scoring to the two evaluators.
 */
#include "eval/weights.h"

#include "board/position.h"
#include "board/types.h"
#include "eval/cache.h"
#include "eval/tuning.h"
#include "eval/weights_classic.h"
#include "eval/weights_tuned.h"

WeightSet weight_set = WeightSet::Classic;

// Choosing the set already in force returns early, so the cached scores survive.
void select_weight_set(WeightSet set) {
    if (set == weight_set) return;
    weight_set = set;
    // Cached scores came from the other set.
    clear_eval_cache();
}

const EvalWeights& weights_of(WeightSet set) {
    return set == WeightSet::Tuned ? TUNED_WEIGHTS : CLASSIC_WEIGHTS;
}

void taper(OrthodoxWeights& w) {
    EndgameValues& e = w.endgame_values;
    e.on = true;
    // With both ends equal the blend changes nothing yet: a pawn of 100 at each end stays 100 at
    // any material.
    e.pawn = w.pawn;
    e.knight = w.knight;
    e.bishop = w.bishop;
    e.rook = w.rook;
    e.queen = w.queen;
    e.imbalance = w.imbalance;
    e.rook_open = w.rook_open;
    e.rook_half_open = w.rook_half_open;
    e.pawn_table = w.pawn_table;
    e.knight_table = w.knight_table;
    e.bishop_table = w.bishop_table;
}

void set_trial_weights(const EvalWeights& w) {
    set_trial_orthodox(w.orthodox);
    set_trial_crazyhouse(w.crazyhouse);
}

// The global variant picks the evaluator; outside normal chess the phase is ignored.
int trial_score(Position& pos, int phase) {
    return variant == Normal ? trial_orthodox_score(pos, phase) : trial_crazyhouse_score(pos);
}
