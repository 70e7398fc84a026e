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
// told the partner, or resigned). A sit told once in a turn is not told
// again when the engine sits anew in the same turn.
int decide_sit(int score);

// ---- Sitting on the clock ---------------------------------------------------
// Why the engine sits: its own decision (mated whatever it plays, or about
// to lose a piece that mates its partner), or its partner's request.
enum class SitReason { None, Dead, Piece, Requested };
extern SitReason sit_reason;

// A sit ends before the flag: the engine moves once its clock holds no more
// than the reserve. A dead sit keeps back only what playing the move takes;
// a sit after which the game on this board goes on keeps back as much as
// the opponent's clock holds, up to five seconds and five increments.
inline constexpr long SIT_MOVE_RESERVE = 150;
inline constexpr long SIT_PLAY_ON_RESERVE = 500;
inline constexpr long SIT_PLAY_ON_INCREMENTS = 5;
long sit_reserve(SitReason reason);
// Centiseconds the engine may still sit for that reason before it must
// move (0: it must move now); -1 while the interface has not reported the
// engine's clock.
long sit_time_left(SitReason reason);
long sit_time_left();  // for the sit in force
// The clock ended the sit: the engine moves.
void end_sit_on_clock();
// A piece came into the engine's hand while it sits on a decision of its
// own: the strong style searches again (and may sit on).
void own_hand_grew();
// The engine played a move: its next sit is told to the partner again.
void sit_turn_over();
