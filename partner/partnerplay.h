// The engine's own bughouse decisions: warning the partner which pieces
// would mate it, and sitting out a move when it must.
#pragma once

#include "board/types.h"

inline constexpr int PARTNER_PIECE_KINDS = 5;  // pawn, knight, bishop, rook, queen
// 1 for a kind when, after the engine's last move, one more piece of it in
// the opponent's hand gave the opponent a mate at once.
extern int piece_mates_me[PARTNER_PIECE_KINDS];

// After the engine's move in bughouse, with the opponent to move: tries
// every piece kind the opponent does not hold, tells the partner which
// kinds started or stopped mating, and releases a partner that waits for
// such a piece. The position is left exactly as it was.
void partner_reevaluate(Position& pos);

// A new game: nothing is known to mate.
void reset_partner_reevaluation();

// After the engine's own search in bughouse, with the last accepted score
// from the engine's view: 1 when the engine sits out this move (and has
// told the partner, or resigned).
int decide_sit(int score);
