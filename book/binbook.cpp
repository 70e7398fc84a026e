#include "book/binbook.h"

int learn_on_result = LEARN_ON_RESULT_DEFAULT;
long own_rating = 2000;
long opponent_rating = 2000;

Move choose_binary_book_move() { return null_move; }
void learn_from_result(int) {}
