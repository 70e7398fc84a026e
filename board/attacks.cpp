#include "board/attacks.h"

int square_attacked(int, int) { return 0; }
int side_in_check() { return 0; }
int move_was_legal(const MoveList, int) { return 1; }
int is_draw_by_repetition() { return 0; }
