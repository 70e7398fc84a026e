// Attack detection, check, legality after a move, and repetition.
#pragma once

#include "board/bitboard.h"
#include "board/types.h"

int square_attacked(const Position& pos, int sq, int by_white);
// The squares of targets (board squares) that square_attacked would report
// attacked by by_white, found for all of them at once.
SquareSet attacked_among(const Position& pos, SquareSet targets, int by_white);
// The same without the king's own reach: the squares by_white's other
// pieces guard.
SquareSet guarded_among(const Position& pos, SquareSet targets, int by_white);
// 1 when the side to move is in check; always 0 in suicide.
int side_in_check(const Position& pos);
// Called right after make_move of list[i].
int move_was_legal(const Position& pos, const MoveList list, int i);
// The same answer as move_was_legal, faster, for a move made by a side that
// was in check (was_in_check 1) or not (0) before it: out of check, only a
// king move or a line opened through the vacated square can expose the king.
int move_was_legal_after(const Position& pos, const MoveList list, int i, int was_in_check);
// What the side to move's legality depends on before a move is made:
// whether it is in check, and its pieces pinned against its king.
struct LegalityHint {
    int in_check;
    SquareSet pinned;
};
LegalityHint legality_hint(const Position& pos);
// Before making m: 1 when m is legal for certain (neither in check nor a
// king, castling, en-passant or pinned piece's move), 0 when only making it
// and asking move_was_legal can tell.
int move_surely_legal(const Position& pos, const Move& m, const LegalityHint& hint);
// The same answer as side_in_check right after make_move of m, faster, for a
// move made in a position whose side not to move was not in check (any
// position reached by a legal move): only the moved piece itself or a line
// it opened can give check.
int move_gives_check(const Position& pos, const Move& m);
// Before making a quiet move m (no capture, promotion, castling, en passant
// or drop, and not a king's move) of a side that is not in check: the
// answers move_was_legal_after and move_gives_check would give once it is
// made, so that a move both shows to be pruned need not be made at all.
struct QuietMoveOutcome {
    int legal;
    int gives_check;
};
QuietMoveOutcome quiet_move_outcome(const Position& pos, const Move& m);
// Whether m is such a move, by its fields and the piece on its square.
inline bool is_plain_quiet_move(const Move& m, int piece) {
    return m.from != 0 && m.captured == Empty && m.promoted == 0 && m.castled == 0 && m.ep == 0 &&
           piece != WhiteKing && piece != BlackKing;
}
// The position on the board has stood before since the last capture or pawn
// move: once on the line a search is in (or as the record's last position),
// or twice among the earlier game positions of the record, with the same
// castling rights. line_ply is the
// position's ply on that line, the record's last position being ply 1 (a
// search passes its position's ply; the game loop, after recording a move,
// 1); line_keys[q] holds the key of the line's position at ply q, for the
// plies between (nullptr when line_ply is below 4).
struct GameRecord;
int is_draw_by_repetition(const Position& pos, const GameRecord& record, int line_ply, const uint32_t* line_keys);
// After a game move: the position on the board stood twice before in the
// game with the same side to move, castling rights and hands (what a claim
// of a threefold repetition needs in the drop variants).
int game_position_repeated_with_hands(const Position& pos, const GameRecord& record);
