#include "eval/evaluate.h"

#include "board/position.h"
#include "board/types.h"
#include "eval/crazyhouse.h"
#include "eval/orthodox.h"
#include "eval/square_tables.h"
#include "eval/suicide.h"

// The phase is fixed for a whole search, so every node of it uses the same
// phase evaluation whatever the position at the node.
int evaluate(Position& pos) {
    switch (variant) {
        case Normal:
            if (game_phase == Opening) return evaluate_opening(pos);
            if (game_phase == Endgame) return evaluate_endgame(pos);
            return evaluate_middlegame(pos);
        case Suicide: return evaluate_suicide(pos);
        default: return evaluate_crazyhouse(pos);
    }
}

// Pieces other than pawns, kings included. Opening lasts while enough of
// them remain and a king still stands at home, unless both sides castled.
int compute_game_phase(Position& pos) {
    int pieces = 0;
    for_each_piece(pos, [&](int sq) { pieces += !is_pawn(pos.board[sq]); });
    bool king_at_home = pos.board[E1] == WhiteKing || pos.board[E8] == BlackKing;
    bool both_castled = pos.white_castled && pos.black_castled;
    if (pieces >= 12 && !both_castled && king_at_home) return Opening;
    return pieces >= 7 ? Middlegame : Endgame;
}
