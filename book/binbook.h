// The binary opening books: probing them and learning from game results.
#pragma once

#include <cstdint>

#include "board/types.h"

// Result learning on `result` (torva.rc).
inline constexpr int LEARN_ON_RESULT_DEFAULT = 0;
extern int learn_on_result;

// Ratings of the engine and its opponent; 0 from the interface means this.
inline constexpr long RATING_DEFAULT = 2000;
extern long own_rating;
extern long opponent_rating;
// Side to move (1 Black) at the last probe that found a candidate; the key
// of that position is book_learn_key.
extern int book_learn_black;

// A legal move from the variant's binary book, or null_move. Seeds the
// random generator from the clock.
Move choose_binary_book_move(Position& pos);
// The same choice with the random generator as it stands.
Move pick_binary_book_move(Position& pos);

// The weighted choice among candidate counts: each gains a random bonus of
// up to 1.35 times the largest; the first greatest total wins. Returns the
// index chosen.
int pick_weighted(const uint32_t* counts, int n);

// outcome: 1 the engine won, 0 it lost, 2 draw.
void learn_from_result(int outcome);
// The count that learning stores for a stored count c.
uint32_t learned_count(int outcome, uint32_t c);
