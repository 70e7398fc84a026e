#include "board/movegen.h"

int captures_only = 0;
int king_capture_found = 0;
int capture_found = 0;
int gen_count = 0;

void generate_moves(MoveList) { gen_count = 0; }
