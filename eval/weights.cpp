#include "eval/weights.h"

#include "board/position.h"
#include "board/types.h"
#include "eval/cache.h"
#include "eval/tuning.h"
#include "eval/weights_classic.h"
#include "eval/weights_tuned.h"

WeightSet weight_set = WeightSet::Classic;

void select_weight_set(WeightSet set) {
    if (set == weight_set) return;
    weight_set = set;
    // Cached scores came from the other set.
    clear_eval_cache();
}

const EvalWeights& weights_of(WeightSet set) {
    return set == WeightSet::Tuned ? TUNED_WEIGHTS : CLASSIC_WEIGHTS;
}

void set_trial_weights(const EvalWeights& w) {
    set_trial_orthodox(w.orthodox);
    set_trial_crazyhouse(w.crazyhouse);
}

int trial_score(Position& pos, int phase) {
    return variant == Normal ? trial_orthodox_score(pos, phase) : trial_crazyhouse_score(pos);
}
