// Pseudo-legal move generation for every variant, drops included.
#pragma once

#include "board/types.h"

// Generator state beside the position (defined in movegen.cpp).
extern int captures_only;       // in: 1 = captures (and promotion pushes) only
extern int king_capture_found;  // out: the side to move could take a king
extern int capture_found;       // internal: a capture was emitted (suicide restart)
extern int gen_count;           // out: number of moves written

// Fills list from index 0 in the engine's fixed order; never writes more than
// MAX_MOVES entries.
void generate_moves(MoveList list);
