/*
 * Storage for the book state that probing and learning share.
 */
#include "book/bookline.h"

char book_line[BOOK_LINE_SIZE];
int book_line_plies = 0;
// While zero, learn_from_result returns without opening the book.
uint32_t book_learn_key = 0;
