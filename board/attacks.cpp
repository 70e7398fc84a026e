#include "board/attacks.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "board/bitboard.h"
#include "board/position.h"
#include "board/record.h"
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
[[maybe_unused]] inline int first_blocker(const Position& pos, int sq, int d) {
    int t = sq + d;
    while (pos.board[t] == Empty) t += d;
    return pos.board[t];
}

template <int BY_WHITE>
int attacked_by(const Position& pos, int sq) {
    constexpr Attackers a = attackers_of[BY_WHITE];
    // Adjacent pawns and kings first, then the lines. A white pawn attacks
    // from below (sq - 11, sq - 13), a black one from above.
    constexpr int pawn_from_1 = BY_WHITE ? -11 : 11;
    constexpr int pawn_from_2 = BY_WHITE ? -13 : 13;
    if (pos.board[sq + pawn_from_1] == a.pawn || pos.board[sq + pawn_from_2] == a.pawn) return 1;
    for (int d : bishop_dirs) {
        const int x = pos.board[sq + d];
        if (x == a.pawn) continue;  // a pawn that does not attack blocks the line
        if (bit(x) & a.king) return 1;
        if (bit(x == Empty ? first_blocker(pos, sq + d, d) : x) & a.diagonal) return 1;
    }
    for (int d : knight_dirs)
        if (bit(pos.board[sq + d]) & a.knight) return 1;
    for (int d : rook_dirs) {
        const int x = pos.board[sq + d];
        if (bit(x) & a.king) return 1;
        if (bit(x == Empty ? first_blocker(pos, sq + d, d) : x) & a.straight) return 1;
    }
    return 0;
}

// The same test from the piece sets: leapers by one set intersection each,
// and a line only where an attacking slider stands on it.
constexpr SquareSet FILE_A_SET = 0x0101010101010101ull;
constexpr SquareSet FILE_H_SET = FILE_A_SET << 7;

// The squares from which a pawn of the colour (index: by_white) attacks sq.
inline constexpr auto pawn_attack_origins = [] {
    std::array<std::array<SquareSet, BOARD_CELLS>, 2> t{};
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq) {
        if (bit_index[sq] < 0) continue;
        t[1][sq] = square_bit[sq - 11] | square_bit[sq - 13];
        t[0][sq] = square_bit[sq + 11] | square_bit[sq + 13];
    }
    return t;
}();

template <int BY_WHITE>
struct AttackerCodes {
    static constexpr int pawn = BY_WHITE ? WhitePawn : BlackPawn;
    static constexpr int knight = BY_WHITE ? WhiteKnight : BlackKnight;
    static constexpr int bishop = BY_WHITE ? WhiteBishop : BlackBishop;
    static constexpr int rook = BY_WHITE ? WhiteRook : BlackRook;
    static constexpr int queen = BY_WHITE ? WhiteQueen : BlackQueen;
    static constexpr int king = BY_WHITE ? WhiteKing : BlackKing;
};

// Whether the first piece on the line from sq in direction D is one of sliders.
template <int D>
inline bool line_hit(int sq, SquareSet sliders, SquareSet occupied) {
    if (!(line_rays[D][sq] & sliders)) return false;
    return (square_bit[first_occupied<D>(sq, occupied)] & sliders) != 0;
}

template <int BY_WHITE>
int attacked_from_sets(const Position& pos, int sq) {
    using A = AttackerCodes<BY_WHITE>;
    if (pawn_attack_origins[BY_WHITE][sq] & pos.piece_sets[A::pawn]) return 1;
    if (knight_reach[sq] & pos.piece_sets[A::knight]) return 1;
    if (king_reach[sq] & pos.piece_sets[A::king]) return 1;
    const SquareSet occupied = pos.colour_squares[0] | pos.colour_squares[1];
    const SquareSet diagonal = pos.piece_sets[A::bishop] | pos.piece_sets[A::queen];
    if (diagonal && (line_hit<NorthEast>(sq, diagonal, occupied) ||
                     line_hit<SouthWest>(sq, diagonal, occupied) ||
                     line_hit<NorthWest>(sq, diagonal, occupied) ||
                     line_hit<SouthEast>(sq, diagonal, occupied)))
        return 1;
    const SquareSet straight = pos.piece_sets[A::rook] | pos.piece_sets[A::queen];
    return straight && (line_hit<North>(sq, straight, occupied) ||
                        line_hit<South>(sq, straight, occupied) ||
                        line_hit<East>(sq, straight, occupied) ||
                        line_hit<West>(sq, straight, occupied));
}

// The squares a slider on sq reaches along D, the first occupied one included.
template <int D>
inline SquareSet line_reach(int sq, SquareSet occupied) {
    const int blocker = first_occupied<D>(sq, occupied);
    return blocker ? line_rays[D][sq] & ~line_rays[D][blocker] : line_rays[D][sq];
}

template <int D>
inline void add_line(int sq, SquareSet targets, SquareSet occupied, SquareSet& hit) {
    if (line_rays[D][sq] & targets) hit |= line_reach<D>(sq, occupied) & targets;
}

template <int BY_WHITE, bool WITH_KING = true>
SquareSet attacked_among_sets(const Position& pos, SquareSet targets) {
    using A = AttackerCodes<BY_WHITE>;
    const SquareSet pawns = pos.piece_sets[A::pawn];
    SquareSet hit = BY_WHITE ? ((pawns & ~FILE_A_SET) << 7) | ((pawns & ~FILE_H_SET) << 9)
                             : ((pawns & ~FILE_H_SET) >> 7) | ((pawns & ~FILE_A_SET) >> 9);
    hit &= targets;
    for (SquareSet b = pos.piece_sets[A::knight]; b; b &= b - 1)
        hit |= knight_reach[square_of_bit[lowest_bit(b)]] & targets;
    if (WITH_KING)
        for (SquareSet b = pos.piece_sets[A::king]; b; b &= b - 1)
            hit |= king_reach[square_of_bit[lowest_bit(b)]] & targets;
    const SquareSet occupied = pos.colour_squares[0] | pos.colour_squares[1];
    for (SquareSet b = pos.piece_sets[A::bishop] | pos.piece_sets[A::queen]; b; b &= b - 1) {
        const int sq = square_of_bit[lowest_bit(b)];
        add_line<NorthEast>(sq, targets, occupied, hit);
        add_line<SouthWest>(sq, targets, occupied, hit);
        add_line<NorthWest>(sq, targets, occupied, hit);
        add_line<SouthEast>(sq, targets, occupied, hit);
    }
    for (SquareSet b = pos.piece_sets[A::rook] | pos.piece_sets[A::queen]; b; b &= b - 1) {
        const int sq = square_of_bit[lowest_bit(b)];
        add_line<North>(sq, targets, occupied, hit);
        add_line<South>(sq, targets, occupied, hit);
        add_line<East>(sq, targets, occupied, hit);
        add_line<West>(sq, targets, occupied, hit);
    }
    return hit;
}

}  // namespace

// Checking builds also walk the mailbox and stop at the first difference.
int square_attacked(const Position& pos, int sq, int by_white) {
    const int answer = by_white ? attacked_from_sets<1>(pos, sq) : attacked_from_sets<0>(pos, sq);
#ifdef TORVA_DEBUG
    if (answer != (by_white ? attacked_by<1>(pos, sq) : attacked_by<0>(pos, sq))) {
        std::fputs("square_attacked differs from the mailbox walk\n", stderr);
        std::abort();
    }
#endif
    return answer;
}

SquareSet attacked_among(const Position& pos, SquareSet targets, int by_white) {
    const SquareSet hit =
        by_white ? attacked_among_sets<1>(pos, targets) : attacked_among_sets<0>(pos, targets);
#ifdef TORVA_DEBUG
    for (SquareSet b = targets; b; b &= b - 1) {
        const int sq = square_of_bit[lowest_bit(b)];
        if (((hit & square_bit[sq]) != 0) != (square_attacked(pos, sq, by_white) != 0)) {
            std::fputs("attacked_among differs from square_attacked\n", stderr);
            std::abort();
        }
    }
#endif
    return hit;
}

SquareSet guarded_among(const Position& pos, SquareSet targets, int by_white) {
    return by_white ? attacked_among_sets<1, false>(pos, targets) : attacked_among_sets<0, false>(pos, targets);
}

int side_in_check(const Position& pos) {
    if (rules().kings_ordinary) return 0;
    if (pos.white_to_move) return square_attacked(pos, pos.white_king_square, 0);
    return square_attacked(pos, pos.black_king_square, 1);
}

int move_was_legal(const Position& pos, const MoveList list, int i) {
    if (rules().kings_ordinary) return 1;
    const int castled = list[i].castled;
    if (castled == 0) {
        // The mover's king against the side now to move.
        if (pos.white_to_move) return !square_attacked(pos, pos.black_king_square, 1);
        return !square_attacked(pos, pos.white_king_square, 0);
    }
    if (castled < 0 || castled > 4) return 0;
    const CastlePath& path = castle_paths[castled];
    for (int sq : path.squares)
        if (square_attacked(pos, sq, path.by_white)) return 0;
    return 1;
}

namespace {

// The step from a to b when they share a line (rank, file or diagonal), else
// 0; a and b are board squares.
int line_step(int a, int b) {
    const int df = file_of[b] - file_of[a];
    const int dr = rank_of[b] - rank_of[a];
    if (a == b || (df != 0 && dr != 0 && df != dr && df != -dr)) return 0;
    return (df > 0) - (df < 0) + RANK_STEP * ((dr > 0) - (dr < 0));
}

bool diagonal_step(int step) { return step == 11 || step == -11 || step == 13 || step == -13; }

// The slider codes of a colour that attack along a line of that step.
bool slides_along(int piece, int step, int by_white) {
    if (diagonal_step(step))
        return by_white ? piece == WhiteBishop || piece == WhiteQueen
                        : piece == BlackBishop || piece == BlackQueen;
    return by_white ? piece == WhiteRook || piece == WhiteQueen
                    : piece == BlackRook || piece == BlackQueen;
}

// What stands on a square: the board as it is, or as it will be once a
// quiet move (neither capture nor promotion, castling or en passant) of the
// piece on from to the empty square to is made. The line tests below read
// the board through one of them.
struct BoardNow {
    const int* cells;
    int at(int sq) const { return cells[sq]; }
};
struct BoardAfterQuietMove {
    const int* cells;
    int from, to, piece;
    int at(int sq) const { return sq == from ? Empty : sq == to ? piece : cells[sq]; }
};

// The first piece (or the frame) from sq along step.
template <class Board>
int first_piece_from(const Board& b, int sq, int step) {
    int t = sq + step;
    while (b.at(t) == Empty) t += step;
    return b.at(t);
}
int first_piece_on_board(const Position& pos, int sq, int step) {
    return first_piece_from(BoardNow{pos.board}, sq, step);
}

// Whether a line from king through the now empty square vacated reaches a
// slider of by_white that attacks along it: the one attack a move that
// leaves vacated can open.
template <class Board>
bool opened_line(const Board& b, int king, int vacated, int by_white) {
    const int step = line_step(king, vacated);
    if (!step) return false;
    for (int t = king + step; t != vacated; t += step)
        if (b.at(t) != Empty) return false;
    return slides_along(first_piece_from(b, vacated, step), step, by_white);
}

// Whether the piece on from attacks target by its own move pattern.
template <class Board>
bool piece_attacks(const Board& b, int from, int target) {
    const int p = b.at(from);
    switch (p) {
        case WhitePawn: return target == from + 11 || target == from + 13;
        case BlackPawn: return target == from - 11 || target == from - 13;
        case WhiteKnight:
        case BlackKnight: return (knight_reach[from] & square_bit[target]) != 0;
        case WhiteKing:
        case BlackKing: return (king_reach[from] & square_bit[target]) != 0;
        default: break;
    }
    const int step = line_step(from, target);
    if (!step || !slides_along(p, step, is_white_piece(p))) return false;
    int t = from + step;
    while (t != target && b.at(t) == Empty) t += step;
    return t == target;
}

// Checking builds compare every fast answer with the full test and stop at
// the first difference.
[[maybe_unused]] inline int checked(int fast, int full_answer, const char* what) {
#ifdef TORVA_DEBUG
    if (fast != full_answer) {
        std::fprintf(stderr, "%s differs from the full attack test\n", what);
        std::abort();
    }
#else
    (void)full_answer;
    (void)what;
#endif
    return fast;
}

int fast_legality(const Position& pos, const MoveList list, int i, int was_in_check) {
    if (variant == Suicide) return 1;
    const Move& m = list[i];
    if (was_in_check || m.castled || m.ep) return move_was_legal(pos, list, i);
    // A drop only adds a blocker.
    if (m.from == 0) return 1;
    if (is_king(pos.board[m.to])) return move_was_legal(pos, list, i);
    const int king = pos.white_to_move ? pos.black_king_square : pos.white_king_square;
    return !opened_line(BoardNow{pos.board}, king, m.from, pos.white_to_move);
}

int fast_check(const Position& pos, const Move& m) {
    if (variant == Suicide) return 0;
    if (m.castled || m.ep) return side_in_check(pos);
    const int king = pos.white_to_move ? pos.white_king_square : pos.black_king_square;
    if (piece_attacks(BoardNow{pos.board}, m.to, king)) return 1;
    return m.from != 0 && opened_line(BoardNow{pos.board}, king, m.from, !pos.white_to_move);
}

// The pieces of the side to move that stand alone between their king and an
// enemy slider on a line through both.
SquareSet find_pinned(const Position& pos) {
    const int own_king = pos.white_to_move ? pos.white_king_square : pos.black_king_square;
    const int by_white = !pos.white_to_move;
    SquareSet pinned = 0;
    for (int step : line_steps) {
        int t = own_king + step;
        while (pos.board[t] == Empty) t += step;
        const int p = pos.board[t];
        if (p == OffBoard || (p & 1) != pos.white_to_move || p == Empty) continue;
        if (slides_along(first_piece_on_board(pos, t, step), step, by_white)) pinned |= square_bit[t];
    }
    return pinned;
}

}  // namespace

LegalityHint legality_hint(const Position& pos) {
    LegalityHint h;
    h.in_check = side_in_check(pos);
    h.pinned = variant == Suicide ? 0 : find_pinned(pos);
    return h;
}

int move_surely_legal(const Position& pos, const Move& m, const LegalityHint& h) {
    if (variant == Suicide) return 1;
    if (h.in_check) return 0;
    if (m.from == 0) return 1;
    if (m.castled || m.ep || is_king(pos.board[m.from])) return 0;
    return !(h.pinned & square_bit[m.from]);
}

int move_was_legal_after(const Position& pos, const MoveList list, int i, int was_in_check) {
#ifdef TORVA_DEBUG
    return checked(fast_legality(pos, list, i, was_in_check), move_was_legal(pos, list, i),
                   "move_was_legal_after");
#else
    return fast_legality(pos, list, i, was_in_check);
#endif
}

int move_gives_check(const Position& pos, const Move& m) {
#ifdef TORVA_DEBUG
    return checked(fast_check(pos, m), side_in_check(pos), "move_gives_check");
#else
    return fast_check(pos, m);
#endif
}

QuietMoveOutcome quiet_move_outcome(const Position& pos, const Move& m) {
    if (variant == Suicide) return {1, 0};
    const BoardAfterQuietMove after{pos.board, m.from, m.to, pos.board[m.from]};
    const int own_king = pos.white_to_move ? pos.white_king_square : pos.black_king_square;
    const int enemy_king = pos.white_to_move ? pos.black_king_square : pos.white_king_square;
    QuietMoveOutcome o;
    o.legal = !opened_line(after, own_king, m.from, !pos.white_to_move);
    o.gives_check = piece_attacks(after, m.to, enemy_king) || opened_line(after, enemy_king, m.from, pos.white_to_move);
    return o;
}

int game_position_repeated_with_hands(const Position& pos, const GameRecord& record) {
    const int n = record.ply;
    const int oldest = n - pos.fifty_count;
    const int rights = castling_rights(pos);
    int count = 0;
    for (int k = n - 2; k >= 0 && k >= oldest; k -= 2)
        if (record.keys[k] == pos.hash_key && record.castling[k] == rights && record.hold_keys[k] == pos.hold_key &&
            ++count >= 2)
            return 1;
    return 0;
}

int is_draw_by_repetition(const Position& pos, const GameRecord& record, int line_ply, const uint32_t* line_keys) {
    const int fifty = pos.fifty_count;
    const int n = record.ply;
    const int p = line_ply;
    const uint32_t h = pos.hash_key;
    // Index k counts game positions and then the line's: the line's ply
    // k - n + 1, its first ply being the record's last position.
    const auto key_at = [&](int k) { return k == n ? record.keys[n] : line_keys[k - n + 1]; };
    // Only positions since the last capture or pawn move can repeat.
    const int oldest = n + p - fifty - 1;

    if (fifty >= 4) {
        const int low = oldest > n ? oldest : n;
        int k = n + p - 3;
        while (k >= MAX_GAME_PLY) k -= 2;
        for (; k >= 0 && k >= low; k -= 2)
            if (key_at(k) == h) return 1;
    }
    if (fifty >= 6) {
        // Earlier game positions count only with the same castling rights:
        // a rook that left its square and came back has not repeated it.
        const int rights = castling_rights(pos);
        int count = 0;
        int k = n - 1 - (p & 1);
        while (k >= MAX_GAME_PLY) k -= 2;
        for (; k >= 0 && k >= oldest; k -= 2)
            if (record.keys[k] == h && record.castling[k] == rights && ++count >= 2) return 1;
    }
    return 0;
}
