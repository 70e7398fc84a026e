// The search driver: iterative deepening over the root search.
#pragma once

#include "board/types.h"

// The move to play, or null_move. Leaves the position as found apart from
// ply, which the caller resets to 0.
Move think();
