// Pseudo-legal move generation for every variant, drops included.
#pragma once

#include "board/bitboard.h"
#include "board/types.h"

// Generator state beside the position (defined in movegen.cpp).
extern constinit thread_local int captures_only;       // in: 1 = captures (and promotion pushes) only
extern constinit thread_local int king_capture_found;  // out: the side to move could take a king
extern constinit thread_local int capture_found;       // internal: a capture was emitted (suicide restart)
extern constinit thread_local int gen_count;           // out: number of moves written

// Fills list from index 0 in the engine's fixed order; never writes more than
// MAX_MOVES entries.
void generate_moves(MoveList list);

// Generates as generate_moves does, but the moves of the pieces standing on
// counted_from (and the drops, when counted_drops is set) are only counted:
// the count is returned and the list (gen_count entries) holds the other
// moves in their usual order. En-passant captures and castling are always
// written. A caller that knows those pieces' moves to be legal gets the
// number of legal moves without making them.
int generate_counted(MoveList list, SquareSet counted_from, bool counted_drops);
