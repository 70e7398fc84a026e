// The binary opening books: probing and learning from results.
#pragma once

#include "board/types.h"

// Result learning on `result` (torva.rc).
inline constexpr int LEARN_ON_RESULT_DEFAULT = 0;
extern int learn_on_result;

extern long own_rating;
extern long opponent_rating;

// A legal move from the variant's binary book, or null_move.
Move choose_binary_book_move();
// outcome: 1 the engine won, 0 it lost, 2 draw.
void learn_from_result(int outcome);
