// Opening-book state that lower layers reset: the line of moves played so far
// from the start position and the key of the book position to learn from.
#pragma once

#include <cstdint>

inline constexpr int BOOK_LINE_SIZE = 256;
// Below this many plies the books are consulted.
inline constexpr int BOOK_PLY_LIMIT = 40;

extern char book_line[BOOK_LINE_SIZE];  // coordinate moves, no separator
extern int book_line_plies;
extern uint32_t book_learn_key;
