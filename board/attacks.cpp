#include "board/attacks.h"

#include "board/position.h"
#include "board/variant.h"

namespace {

constexpr unsigned bit(int piece) { return 1u << piece; }

// The attacking colour's pieces as bit masks over piece codes, so that one
// test covers "bishop or queen" and the like.
struct Attackers {
    int pawn;
    unsigned king, knight, diagonal, straight;
};
constexpr Attackers attackers_of[2] = {
    {BlackPawn, bit(BlackKing), bit(BlackKnight), bit(BlackBishop) | bit(BlackQueen),
     bit(BlackRook) | bit(BlackQueen)},
    {WhitePawn, bit(WhiteKing), bit(WhiteKnight), bit(WhiteBishop) | bit(WhiteQueen),
     bit(WhiteRook) | bit(WhiteQueen)},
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

// The square a line from sq in direction d first meets something on.
inline int first_blocker(int sq, int d) {
    int t = sq + d;
    while (board[t] == Empty) t += d;
    return board[t];
}

template <int BY_WHITE>
int attacked_by(int sq) {
    constexpr Attackers a = attackers_of[BY_WHITE];
    // Adjacent pawns and kings first, then the lines. A white pawn attacks
    // from below (sq - 11, sq - 13), a black one from above.
    constexpr int pawn_from_1 = BY_WHITE ? -11 : 11;
    constexpr int pawn_from_2 = BY_WHITE ? -13 : 13;
    if (board[sq + pawn_from_1] == a.pawn || board[sq + pawn_from_2] == a.pawn) return 1;
    for (int d : bishop_dirs) {
        const int x = board[sq + d];
        if (x == a.pawn) continue;  // a pawn that does not attack blocks the line
        if (bit(x) & a.king) return 1;
        if (bit(x == Empty ? first_blocker(sq + d, d) : x) & a.diagonal) return 1;
    }
    for (int d : knight_dirs)
        if (bit(board[sq + d]) & a.knight) return 1;
    for (int d : rook_dirs) {
        const int x = board[sq + d];
        if (bit(x) & a.king) return 1;
        if (bit(x == Empty ? first_blocker(sq + d, d) : x) & a.straight) return 1;
    }
    return 0;
}

}  // namespace

int square_attacked(int sq, int by_white) {
    return by_white ? attacked_by<1>(sq) : attacked_by<0>(sq);
}

int side_in_check() {
    if (rules().kings_ordinary) return 0;
    if (white_to_move) return square_attacked(white_king_square, 0);
    return square_attacked(black_king_square, 1);
}

int move_was_legal(const MoveList list, int i) {
    if (rules().kings_ordinary) return 1;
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
