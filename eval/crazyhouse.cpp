#include "eval/crazyhouse.h"

#include <array>

#include "board/attacks.h"
#include "board/position.h"
#include "board/types.h"
#include "eval/cache.h"
#include "eval/square_tables.h"
#include "eval/tropism.h"

namespace {

constexpr int WHITE = 0;
constexpr int BLACK = 1;

constexpr SquareTable pawn_rows = {
    0, 0, 0, 0, 0, 0, 0, 0,
    35, 40, 50, 55, 55, 50, 40, 35,
    4, 18, 25, 25, 25, 25, 18, 4,
    3, 6, 9, 45, 45, 9, 6, 3,
    2, 4, 6, 8, 45, 45, 4, 2,
    1, 10, 12, 4, 4, 12, 10, 1,
    0, 50, 70, -20, -20, 70, 50, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
};

constexpr SquareTable white_knight_rows = {
    -20, -10, -10, -10, -10, -10, -10, -20,
    20, 40, 45, 45, 45, 45, 45, 20,
    -10, 20, 45, 65, 45, 65, 20, -10,
    -10, 10, 45, 30, 30, 35, 35, -10,
    -10, 0, 25, 30, 30, 25, 0, -10,
    -10, 0, 25, 25, 25, 25, 0, -10,
    -10, 0, 0, 3, 3, 0, 0, -10,
    -20, -35, -10, -10, -10, -10, -35, -20,
};

// Black's knight is not quite White's mirrored: its second-rank row differs
// on the g- and h-files.
constexpr SquareTable black_knight_rows = {
    -20, -35, -10, -10, -10, -10, -35, -20,
    -10, 0, 0, 3, 3, 0, 0, -10,
    -10, 0, 25, 25, 25, 25, 0, -10,
    -10, 0, 25, 30, 30, 25, 0, -10,
    -10, 10, 45, 30, 30, 35, 35, -10,
    -10, 20, 45, 65, 45, 65, 20, -10,
    20, 40, 45, 45, 45, 45, 20, -10,
    -20, -10, -10, -10, -10, -10, -10, -20,
};

constexpr SquareTable bishop_rows = {
    -5, -5, -10, -5, -5, -10, -5, -5,
    -5, 10, 5, 10, 10, 5, 10, -5,
    -5, 5, 6, 15, 15, 6, 5, -5,
    -5, 3, 15, 10, 10, 15, 3, -5,
    -5, 3, 15, 10, 10, 15, 3, -5,
    -5, 5, 6, 15, 15, 6, 5, -5,
    -5, 10, 5, 10, 10, 5, 10, -5,
    -5, -5, -10, -5, -5, -10, -5, -5,
};

constexpr SquareTable rook_rows = {
    10, 15, 20, 25, 25, 20, 15, 10,
    0, 10, 15, 20, 20, 15, 10, 0,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -20, -20, -20, -30, -30, -20, -20, -20,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -15, -15, -15, -10, -10, -15, -15, -15,
    0, 0, 0, 7, 10, 5, 0, 0,
    0, 0, 0, 2, 0, 0, 0, 0,
};

constexpr SquareTable queen_rows = {
    5, 5, 5, 10, 10, 5, 5, 5,
    0, 0, 3, 3, 3, 3, 3, 0,
    -30, -30, -30, -30, -30, -30, -30, -30,
    -60, -40, -40, -60, -60, -40, -40, -60,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -15, -15, -15, -10, -10, -15, -15, -15,
    0, 0, 0, 7, 10, 5, 0, 0,
    0, 0, 0, 5, 0, 0, 0, 0,
};

// With pieces in hand the king must stay home: any step out is costly.
constexpr SquareTable king_rows = {
    -500, -500, -500, -500, -500, -500, -500, -500,
    -500, -500, -500, -500, -500, -500, -500, -500,
    -500, -500, -500, -500, -500, -500, -500, -500,
    -450, -450, -450, -450, -450, -450, -450, -450,
    -400, -400, -400, -350, -350, -400, -400, -400,
    -350, -300, -300, -250, -250, -300, -300, -350,
    -250, -200, -100, -50, -50, -100, -200, -250,
    -50, 7, 4, 0, 10, 4, 7, -50,
};

// Square tables by piece code, each read at the piece's own square.
constexpr std::array<MailboxTable, PIECE_CODES> square_value = {
    MailboxTable{},                   // OffBoard
    white_view(pawn_rows),            // WhitePawn
    black_view(pawn_rows),            // BlackPawn
    white_view(white_knight_rows),    // WhiteKnight
    white_view(black_knight_rows),    // BlackKnight
    white_view(king_rows),            // WhiteKing
    black_view(king_rows),            // BlackKing
    white_view(rook_rows),            // WhiteRook
    black_view(rook_rows),            // BlackRook
    white_view(queen_rows),           // WhiteQueen
    black_view(queen_rows),           // BlackQueen
    white_view(bishop_rows),          // WhiteBishop
    white_view(bishop_rows),          // BlackBishop
    MailboxTable{},                   // Empty
};

constexpr std::array<int, PIECE_CODES> board_material = {
    0, 100, 100, 210, 210, 0, 0, 250, 250, 450, 450, 230, 230, 0};

constexpr std::array<int, PIECE_CODES> tropism_kind = {
    0, TropismPawn, TropismPawn, TropismKnight, TropismKnight, 0, 0, TropismRook,
    TropismRook, TropismQueen, TropismQueen, TropismBishop, TropismBishop, 0};

// A side with little in hand cannot exploit piece placement and king
// proximity as a well-stocked one can, so its terms are scaled down.
int hand_shift(int hand_total) {
    if (!hand_scaled_tropism) return 0;
    if (hand_total <= 200) return 2;
    if (hand_total < 700) return 1;
    return 0;
}

// Shifts round towards minus infinity, as the terms are meant to.
int shifted(int value, int shift) { return value >> shift; }

// One side's pieces other than the king, read from the piece sets.
int side_pieces_term(const int (&codes)[5], int s, int enemy_king) {
    int score = 0;
    for (int p : codes) {
        const auto& squares = square_value[p];
        // Distances are symmetric: the king's row holds every square's entry
        // in a few cache lines.
        const auto& tropism = tropism_table[tropism_kind[p]][enemy_king];
        for (SquareSet b = piece_sets[p]; b; b &= b - 1) {
            const int sq = square_of_bit[lowest_bit(b)];
            score += board_material[p] + shifted(squares[sq], s) + shifted(tropism[sq], s);
        }
    }
    return score;
}

int pieces_term(const int shift[2]) {
    static constexpr int white_codes[5] = {WhitePawn, WhiteKnight, WhiteRook, WhiteQueen, WhiteBishop};
    static constexpr int black_codes[5] = {BlackPawn, BlackKnight, BlackRook, BlackQueen, BlackBishop};
    return side_pieces_term(white_codes, shift[WHITE], black_king_square) -
           side_pieces_term(black_codes, shift[BLACK], white_king_square);
}

int attacked_king_neighbours(int king_square, int by_white) {
    if (!on_board(king_square)) return 0;
    int count = 0;
    for (SquareSet hit = attacked_among(king_reach[king_square], by_white); hit; hit &= hit - 1)
        ++count;
    return count;
}

// The more the opponent holds in hand, the more each attacked square next to
// the king is worth to him: it is a square to drop on.
int king_danger(int king_square, int by_white, int opponent_hand) {
    int row = opponent_hand / 100;
    if (row < 0) row = 0;
    if (row > 14) row = 14;
    return king_attack_table[row][attacked_king_neighbours(king_square, by_white)];
}

int blocked_centre_term() {
    int score = 0;
    for (int sq : {D1 + 12, E1 + 12})
        if (moved_count[sq] == 0 && board[sq + 12] != Empty) score -= 15;
    for (int sq : {D8 - 12, E8 - 12})
        if (moved_count[sq] == 0 && board[sq - 12] != Empty) score += 15;
    return score;
}

// White's view, without the hand totals: those are always added fresh, as
// the cached part may come from another hand.
int board_score() {
    int shift[2] = {hand_shift(white_hand_value), hand_shift(-black_hand_value)};
    int score = pieces_term(shift);
    // A king's placement matters as much as the opponent can drop.
    score += shifted(square_value[WhiteKing][white_king_square], shift[BLACK]);
    score -= shifted(square_value[BlackKing][black_king_square], shift[WHITE]);
    if (!white_castled && moved_count[E1] != 0) score -= 30;
    if (!black_castled && moved_count[E8] != 0) score += 30;
    score += blocked_centre_term();
    score -= king_danger(white_king_square, 0, -black_hand_value);
    score += king_danger(black_king_square, 1, white_hand_value);
    return score;
}

}  // namespace

int evaluate_crazyhouse() {
    int score;
    if (!eval_cache_probe(&score)) {
        score = board_score();
        eval_cache_store(score);
    }
    return side_to_move_view(score + white_hand_value + black_hand_value);
}
