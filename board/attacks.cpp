#include "board/attacks.h"

#include "board/position.h"

namespace {

struct Attackers {
    int pawn, knight, bishop, rook, queen, king;
};
constexpr Attackers attackers_of[2] = {
    {BlackPawn, BlackKnight, BlackBishop, BlackRook, BlackQueen, BlackKing},
    {WhitePawn, WhiteKnight, WhiteBishop, WhiteRook, WhiteQueen, WhiteKing},
};

struct CastlePath {
    int squares[3];
    int by_white;
};
// By castle kind 1..4: the king's start, the square it crosses and its
// target, none of which may be attacked.
constexpr CastlePath castle_paths[5] = {
    {{0, 0, 0}, 0},
    {{E1, F1, G1}, 0},
    {{E1, D1, C1}, 0},
    {{E8, F8, G8}, 1},
    {{E8, D8, C8}, 1},
};

}  // namespace

int square_attacked(int sq, int by_white) {
    const Attackers& a = attackers_of[by_white ? 1 : 0];
    // Diagonals: adjacent pawns and king first, then bishops and queens.
    for (int n = 0; n < 4; ++n) {
        const int d = bishop_dirs[n];
        int t = sq + d;
        int x = board[t];
        if (x == a.pawn) {
            // A white pawn attacks from below (-11, -13), a black one from above.
            if ((n & 1) == (by_white ? 1 : 0)) return 1;
            continue;
        }
        if (x == a.king) return 1;
        while (x == Empty) {
            t += d;
            x = board[t];
        }
        if (x == a.bishop || x == a.queen) return 1;
    }
    for (int d : knight_dirs)
        if (board[sq + d] == a.knight) return 1;
    for (int d : rook_dirs) {
        int t = sq + d;
        int x = board[t];
        if (x == a.king) return 1;
        while (x == Empty) {
            t += d;
            x = board[t];
        }
        if (x == a.rook || x == a.queen) return 1;
    }
    return 0;
}

int side_in_check() {
    if (variant == Suicide) return 0;
    if (white_to_move) return square_attacked(white_king_square, 0);
    return square_attacked(black_king_square, 1);
}

int move_was_legal(const MoveList list, int i) {
    if (variant == Suicide) return 1;
    const int castled = list[i].castled;
    if (castled == 0) {
        // The mover's king against the side now to move.
        if (white_to_move) return !square_attacked(black_king_square, 1);
        return !square_attacked(white_king_square, 0);
    }
    if (castled < 0 || castled > 4) return 0;
    const CastlePath& path = castle_paths[castled];
    for (int sq : path.squares)
        if (square_attacked(sq, path.by_white)) return 0;
    return 1;
}

int is_draw_by_repetition() {
    const int fifty = fifty_count;
    const int n = game_ply;
    const int p = ply;
    const uint32_t h = hash_key;
    // Only positions since the last capture or pawn move can repeat.
    const int oldest = n + p - fifty - 1;

    if (fifty >= 4) {
        const int low = oldest > n ? oldest : n;
        int k = n + p - 3;
        while (k >= MAX_GAME_PLY) k -= 2;
        for (; k >= 0 && k >= low; k -= 2)
            if (hash_history[k] == h) return 1;
    }
    if (fifty >= 6) {
        int count = 0;
        int k = n - 1 - (p & 1);
        while (k >= MAX_GAME_PLY) k -= 2;
        for (; k >= 0 && k >= oldest; k -= 2)
            if (hash_history[k] == h && ++count >= 2) return 1;
    }
    return 0;
}
