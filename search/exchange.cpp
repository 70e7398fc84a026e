/*
 * Plays out the captures on one square on the caller's board and returns the material balance.
 * static_exchange lifts the mover, then asks cheapest_attacker for each side's next capturer in
 * turn, lifting each one found so that sliders behind it join in. The running balances go into an
 * array that is folded backwards once the captures end. The lifted pieces are put back first, so
 * the position is altered only during the call.
 */
#include "search/exchange.h"

#include <array>

#include "board/position.h"

namespace {

using ValueTable = std::array<int, PIECE_CODES>;

// Dwarfs the other values, so a king captures only when no other piece can, and the fold rejects a
// king capture that can be answered.
constexpr int KING_EXCHANGE = 20000;

constexpr ValueTable make_values(int pawn, int knight, int bishop, int rook, int queen) {
    // The order is by piece code, one value per colour, so bishops come last, unlike in the
    // parameters.
    return {0, pawn, pawn, knight, knight, KING_EXCHANGE, KING_EXCHANGE, rook, rook, queen, queen,
            bishop, bishop, 0};
}

constexpr ValueTable normal_values = make_values(100, 310, 325, 500, 900);
// With drops a captured piece changes hands: the pieces are worth less on
// the board and more alike.
constexpr ValueTable drop_values = make_values(100, 210, 230, 250, 450);

const ValueTable& values() { return variant == Normal ? normal_values : drop_values; }

// The square of the side's cheapest piece attacking square, 0 for none.
// Pieces taken off the board (set Empty) no longer attack, and sliders
// behind them now do.
int cheapest_attacker(Position& pos, int square, int white, const ValueTable& v) {
    const int pawn = white ? WhitePawn : BlackPawn;
    const int down = white ? -RANK_STEP : RANK_STEP;
    // A pawn or knight can be returned at once, since both tables price them below the pieces
    // tried later.
    if (pos.board[square + down - 1] == pawn) return square + down - 1;
    if (pos.board[square + down + 1] == pawn) return square + down + 1;
    const int knight = white ? WhiteKnight : BlackKnight;
    for (int offset : knight_dirs)
        if (pos.board[square + offset] == knight) return square + offset;

    const int bishop = white ? WhiteBishop : BlackBishop;
    const int rook = white ? WhiteRook : BlackRook;
    const int queen = white ? WhiteQueen : BlackQueen;
    const int king = white ? WhiteKing : BlackKing;
    int best = 0;
    int best_value = 0;
    auto consider = [&](int sq) {
        const int value = v[pos.board[sq]];
        if (best == 0 || value < best_value) {
            best = sq;
            best_value = value;
        }
    };
    for (int dir : bishop_dirs) {
        int sq = square + dir;
        // A king reaches only the adjacent cell; one standing there also ends the slide, which
        // stops at the first cell that is not Empty.
        if (pos.board[sq] == king) consider(sq);
        while (pos.board[sq] == Empty) sq += dir;
        if (pos.board[sq] == bishop || pos.board[sq] == queen) consider(sq);
    }
    for (int dir : rook_dirs) {
        int sq = square + dir;
        if (pos.board[sq] == king) consider(sq);
        while (pos.board[sq] == Empty) sq += dir;
        if (pos.board[sq] == rook || pos.board[sq] == queen) consider(sq);
    }
    return best;
}

}  // namespace

int exchange_value(int piece) { return values()[piece]; }

int static_exchange(Position& pos, const Move& m) {
    if (m.ep) return 0;
    const ValueTable& v = values();
    const bool drop = m.from == 0;
    const int mover = drop ? m.promoted : pos.board[m.from];
    const int target = m.to;
    const int target_before = pos.board[target];

    // Pieces lifted during the exchange, put back afterwards.
    int lifted_square[34];
    int lifted_piece[34];
    int lifted = 0;
    if (!drop) {
        lifted_square[lifted] = m.from;
        lifted_piece[lifted++] = mover;
        pos.board[m.from] = Empty;
    }

    int gain[34];
    int d = 0;
    gain[0] = drop ? 0 : v[target_before];
    int on_square = m.promoted && !drop ? v[m.promoted] : v[mover];
    int side = is_white_piece(mover) ? 0 : 1;  // the side to capture next
    // Each pass lifts one piece; with the mover that makes at most 33, within the 34 slots.
    while (d < 32) {
        const int from = cheapest_attacker(pos, target, side, v);
        if (from == 0) break;
        ++d;
        gain[d] = on_square - gain[d - 1];
        on_square = v[pos.board[from]];
        lifted_square[lifted] = from;
        lifted_piece[lifted++] = pos.board[from];
        pos.board[from] = Empty;
        side ^= 1;
    }
    for (int k = lifted - 1; k >= 0; --k) pos.board[lifted_square[k]] = lifted_piece[k];
    pos.board[target] = target_before;
    // Either side may stop early. With normal values, a queen taking a pawn guarded by a pawn
    // gives gains of 100 and 900 - 100 = 800, which fold to -800.
    while (d > 0) {
        gain[d - 1] = -(-gain[d - 1] > gain[d] ? -gain[d - 1] : gain[d]);
        --d;
    }
    return gain[0];
}

bool exchange_at_least(Position& pos, const Move& m, int threshold) {
    if (m.from != 0 && !m.ep && m.captured != Empty) {
        const ValueTable& v = values();
        if (v[m.captured] - v[pos.board[m.from]] >= threshold) return true;
    }
    return static_exchange(pos, m) >= threshold;
}
