// The game record: for each game position its key and castling rights (what
// the repetition test looks back on), and for each game move the move, its
// undo record and the hands right before and after it (what a take-back
// restores). The game loop owns the record of the engine's game and is the
// one that records and takes back moves; set-up commands, the test suites
// and the book builder start it afresh. The searches only read it: their
// own line's keys are kept in the search context.
#pragma once

#include <cstdint>

#include "board/holdings.h"
#include "board/position.h"
#include "board/types.h"

// The searches go at most MAX_PLY plies deep past the game's last position,
// and the keys of game and line together stay within MAX_GAME_PLY, so the
// game itself may use only the entries below that reserve. A game that
// reaches this length goes on: the record forgets its oldest
// RECORD_FORGET_PLIES moves, which can then no longer be taken back. What
// remains (over 2000 plies) covers every position a repetition can reach
// back to, since the fifty-move rule ends a game first.
inline constexpr int GAME_RECORD_PLIES = MAX_GAME_PLY - MAX_PLY;
inline constexpr int RECORD_FORGET_PLIES = 2048;
static_assert(GAME_RECORD_PLIES - RECORD_FORGET_PLIES >= 2000, "take-backs reach 2000 plies");

struct GameRecord {
    int ply = 0;        // game moves recorded: keys[ply] is the position on the board
    int forgotten = 0;  // moves dropped from the front of a long game
    uint32_t keys[MAX_GAME_PLY]{};
    // The castling rights of each game position (castling_rights()), beside
    // its key: the key leaves them out, and a position repeats only with the
    // same rights.
    uint8_t castling[MAX_GAME_PLY]{};
    // The hands' key of each game position as it was reached: in the drop
    // variants a position repeats on the game's record only with the same
    // hands (the search's repetition test looks at the board alone).
    uint32_t hold_keys[MAX_GAME_PLY]{};
    Move moves[MAX_GAME_PLY]{};
    MoveUndo undos[MAX_GAME_PLY]{};
    // Unmake expects the hands the move left behind; the ones from before
    // restore whatever a holding command had given before the move.
    HandState hands_before[MAX_GAME_PLY]{};
    HandState hands_after[MAX_GAME_PLY]{};
};

// The record this thread's game and searches look back on: the game loop's
// (frontend/loop.h, which installs it) in the engine's own thread, the
// owner's record as copied for a helper of a parallel search, and in a
// program without the game loop a record of its own.
extern constinit thread_local GameRecord* thread_record;

// Writes the position's key and castling rights at index.
void record_position(GameRecord& r, const Position& pos, int index);
// An empty record whose first position is pos.
void restart_record(GameRecord& r, const Position& pos);
// Makes m on pos at ply 0 and records it with the undo record and the hands;
// a full record first forgets its oldest moves.
void record_move(GameRecord& r, Position& pos, const Move& m);
// Takes the last recorded move back on pos, exactly: its undo record and
// the hands from before it. False when there is none.
bool take_back_recorded_move(GameRecord& r, Position& pos);
// The game's move count in plies, forgotten ones included.
inline int recorded_plies(const GameRecord& r) { return r.forgotten + r.ply; }
// Applies a change of every key (the variant switch's recomputed key) to
// the game positions, so that repetitions and take-backs stay exact.
void shift_record_keys(GameRecord& r, uint32_t change);
