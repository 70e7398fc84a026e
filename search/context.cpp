/*
 * Defines the engine thread's own context and the resets that searches and iterations start from.
 */
#include "search/context.h"

#include <cstring>

#include "eval/cache.h"

namespace {

constinit SearchContext own{};

}  // namespace

SearchContext& own_context() { return own; }

void SearchContext::clear_ordering() {
    std::memset(history, 0, sizeof history);
    std::memset(piece_history, 0, sizeof piece_history);
    for (auto& row : counter_moves)
        for (Move& m : row) m = null_move;
    for (PlyState& p : stack)
        for (KillerSlot& slot : p.killers) slot = {null_move, 0};
}

// The moves stay, so a slot at 0 is overtaken by the first new hit on the slot below.
void SearchContext::reset_killer_counts() {
    for (PlyState& p : stack)
        for (KillerSlot& slot : p.killers) slot.count = 0;
}

void reset_search_stats(SearchContext& c) {
    c.stats = SearchStats{};
    eval_cache_stats = EvalCacheStats{};
}
