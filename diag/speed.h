// The speed test: rates of move generation, make/unmake and evaluation on
// the current position.
#pragma once

#include "board/types.h"

// Prints the three rate lines. Leaves the board as it was, with hash_key
// recomputed from the board and hold_key at its start value.
void speed_command(Position& pos);
