// Move ordering: principal variation, hash move, captures by victim and
// attacker, killers and history; the picking loop all three searches share.
#pragma once

#include <cstdint>

#include "board/types.h"

// 1 while the line being searched is still the previous iteration's
// principal variation. Every root pass sets it; order_moves consumes it.
extern int follow_pv;

struct KillerSlot {
    Move move;
    int count;
};
inline constexpr int KILLER_SLOTS = 3;
extern KillerSlot killers[MAX_PLY][KILLER_SLOTS];
extern uint32_t history[BOARD_CELLS][BOARD_CELLS];

// Fills scores[0..count-1] for the freshly generated list of the current
// position; hash_index is the list index of the table move or -1.
void order_moves(const MoveList moves, int* scores, int count, int hash_index);

// The next move to play: the highest score not yet taken, the earliest on
// ties, marked as taken. -1 when every move was taken.
inline int pick_next_move(int* scores, int count) {
    int best = -1;
    int best_score = -1;
    for (int i = 0; i < count; ++i) {
        if (scores[i] > best_score) {
            best_score = scores[i];
            best = i;
        }
    }
    if (best >= 0) scores[best] = -1;
    return best;
}

// A quiet cutoff move (or an improving root move) becomes or strengthens a
// killer of its ply.
void update_killers(int at_ply, const Move& move);
// A cutoff (or improving root move) at remaining depth d earns d*d.
void add_history(const Move& move, int depth);

// Before each alpha-beta search: no history, no killers.
void clear_ordering_tables();
// Between iterations the killers stay but start counting afresh.
void reset_killer_counts();

// Victim value minus attacker rank plus 50000; 0 for a non-capture.
int capture_score(const Move& move);
