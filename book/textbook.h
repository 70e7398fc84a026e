// The per-variant text opening books.
#pragma once

#include "board/types.h"

// 1 when the book file of the current variant was opened and read, 0 when it
// cannot be opened (the book is then empty).
int load_text_book();
// A legal book move for the position, or null_move.
Move choose_text_book_move();
