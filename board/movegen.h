// Pseudo-legal move generation for every variant, drops included.
#pragma once

#include "board/bitboard.h"
#include "board/types.h"

// Fills list from index 0 in the engine's fixed order; never writes more than
// MAX_MOVES entries. CapturesOnly gives the captures and the promotion pushes
// (suicide ignores the mode: there captures are compulsory whenever there is
// one). The position's gen_count, king_capture_found and captures_forced
// tell what the generation found.
void generate_moves(Position& pos, MoveList list, GenMode mode = AllMoves);

// Generates as generate_moves does, but the moves of the pieces standing on
// counted_from (and the drops, when counted_drops is set) are only counted:
// the count is returned and the list (gen_count entries) holds the other
// moves in their usual order. En-passant captures and castling are always
// written. A caller that knows those pieces' moves to be legal gets the
// number of legal moves without making them.
int generate_counted(Position& pos, MoveList list, SquareSet counted_from, bool counted_drops);
