#include "board/makemove.h"

void make_move(const MoveList, int) {}
void unmake_move(const MoveList, int) {}
