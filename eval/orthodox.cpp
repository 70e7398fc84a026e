#include "eval/orthodox.h"

#include <cstdlib>

#include "board/position.h"
#include "board/state.h"
#include "board/types.h"
#include "eval/cache.h"
#include "eval/square_tables.h"

namespace {

constexpr int WHITE = 0;
constexpr int BLACK = 1;

constexpr int PAWN_VALUE = 100;
constexpr int KNIGHT_VALUE = 310;
constexpr int BISHOP_VALUE = 325;
constexpr int ROOK_VALUE = 500;
constexpr int QUEEN_VALUE = 900;
constexpr int IMBALANCE_BONUS = 120;

constexpr int D2 = D1 + 12;
constexpr int E2 = E1 + 12;

// All tables are White's; Black reads them at the mirrored square, which
// leaves the knight and bishop tables unchanged since they are symmetric.
constexpr MailboxTable pawn_table = white_view({
    0, 0, 0, 0, 0, 0, 0, 0,
    5, 10, 15, 20, 20, 15, 10, 5,
    4, 8, 12, 16, 16, 12, 8, 4,
    3, 6, 9, 14, 14, 9, 6, 3,
    2, 4, 6, 12, 12, 6, 4, 2,
    1, 2, 3, 10, 10, 3, 2, 1,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
});

constexpr MailboxTable knight_table = white_view({
    -20, -10, -10, -10, -10, -10, -10, -20,
    -10, 0, 0, 3, 3, 0, 0, -10,
    -10, 0, 5, 5, 5, 5, 0, -10,
    -10, 0, 5, 10, 10, 5, 0, -10,
    -10, 0, 5, 10, 10, 5, 0, -10,
    -10, 0, 5, 5, 5, 5, 0, -10,
    -10, 0, 0, 3, 3, 0, 0, -10,
    -20, -10, -10, -10, -10, -10, -10, -20,
});

constexpr MailboxTable bishop_table = white_view({
    -5, -5, -5, -5, -5, -5, -5, -5,
    -5, 10, 5, 10, 10, 5, 10, -5,
    -5, 5, 3, 10, 10, 3, 5, -5,
    -5, 3, 10, 6, 6, 10, 3, -5,
    -5, 3, 10, 6, 6, 10, 3, -5,
    -5, 5, 3, 10, 10, 3, 5, -5,
    -5, 10, 5, 10, 10, 5, 10, -5,
    -5, -5, -5, -5, -5, -5, -5, -5,
});

constexpr MailboxTable king_table = white_view({
    -55, -55, -89, -89, -89, -89, -55, -55,
    -34, -34, -55, -55, -55, -55, -34, -34,
    -21, -21, -34, -34, -34, -34, -21, -21,
    -13, -13, -21, -21, -21, -21, -13, -13,
    -8, -8, -13, -13, -13, -13, -8, -8,
    -5, -5, -8, -8, -8, -8, -5, -5,
    -3, -3, -5, -5, -5, -5, -3, -3,
    2, 14, 0, 0, 0, 9, 14, 2,
});

// Centralisation; symmetric, so both kings read it as it stands.
constexpr MailboxTable endgame_king_table = white_view({
    -5, -3, -1, 0, 0, -1, -3, -5,
    -3, 10, 10, 10, 10, 10, 10, -3,
    -1, 10, 25, 25, 25, 25, 10, -1,
    0, 10, 25, 30, 30, 25, 10, 0,
    0, 10, 25, 30, 30, 25, 10, 0,
    -1, 10, 25, 25, 25, 25, 10, -1,
    -3, 10, 10, 10, 10, 10, 10, -3,
    -5, -3, -1, 0, 0, -1, -3, -5,
});

// What changes between the three phases.
struct PhaseWeights {
    int weak;                 // a pawn behind the own pawns of both neighbouring files
    int weak_on_start_rank;
    int weak_isolated;
    int open_weak;            // no enemy pawn on the file, in addition
    int open_isolated;
    int doubled;              // per extra pawn on the file
    int passed_factor;        // times the pawn's square value
    int passed_bonus;
    int passed_supported;     // passed and not isolated, in addition
    int rook_seventh;
    int queen_early;          // queen out while minor pieces still stand at home
    bool king_terms;
    int uncastled;            // king has left its home square without castling
    int uncastled_open;       // ... and its file has no own pawn
    int shelter_own;          // per rank between king and pawn, on the king's file
    int shelter_side;         // ... on a neighbouring file
    int shelter_missing;      // no own pawn ahead of the king on that file
    int blocked_centre;
    bool opposite_wings;
    int storm_factor;
    int wing_open_own;        // no enemy pawn to open the king's file against
    int wing_open_side;
    bool imbalance;
    bool endgame;
};

constexpr PhaseWeights opening_weights = {
    -3, 0, -2, -3, -5, 2, 2, 5, 10, 8, -4,
    true, -15, -10, -6, -4, -8, -7,
    true, 1, -6, -4,
    false, false,
};

constexpr PhaseWeights middlegame_weights = {
    -5, -5, -3, -4, -8, 2, 2, 10, 15, 8, 0,
    true, -10, -15, -9, -8, -16, -5,
    true, 3, -8, -6,
    true, false,
};

constexpr PhaseWeights endgame_weights = {
    -8, -8, -5, -3, -5, 3, 3, 20, 18, 12, 0,
    false, 0, 0, 0, 0, 0, 0,
    false, 0, 0, 0,
    true, true,
};

// Per file a..h (1..8) plus an empty sentinel file on each side. Ranks are
// counted from the owner's side (1 = own back rank); rear is the rank of
// the rearmost own pawn on the file, 7 when there is none.
struct PawnFiles {
    int pawns[2][10];
    int rear[2][10];
};

struct PieceCounts {
    int knights[2];
    int bishops[2];
    int rooks[2];
    int queens[2];
    int pawns;
};

int colour_of(int piece) { return is_white_piece(piece) ? WHITE : BLACK; }
// The square as its owner sees the board.
int relative(int colour, int sq) { return colour == WHITE ? sq : mirror_square[sq]; }

void count_pawns_and_pieces(PawnFiles& pf, PieceCounts& pc) {
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 10; ++f) {
            pf.pawns[c][f] = 0;
            pf.rear[c][f] = 7;
        }
    pc = PieceCounts{};
    for_each_piece([&](int sq) {
        int p = board[sq];
        int c = colour_of(p);
        switch (p) {
            case WhitePawn:
            case BlackPawn: {
                int f = file_of[sq];
                int r = rank_of[relative(c, sq)];
                ++pf.pawns[c][f];
                if (r < pf.rear[c][f]) pf.rear[c][f] = r;
                ++pc.pawns;
                break;
            }
            case WhiteKnight:
            case BlackKnight: ++pc.knights[c]; break;
            case WhiteBishop:
            case BlackBishop: ++pc.bishops[c]; break;
            case WhiteRook:
            case BlackRook: ++pc.rooks[c]; break;
            case WhiteQueen:
            case BlackQueen: ++pc.queens[c]; break;
            default: break;
        }
    });
}

// The enemy's rearmost pawn on a file, in the owner's ranks (2 when the
// enemy has none there, so such a file never stops a passed pawn).
int enemy_rear(const PawnFiles& pf, int colour, int f) { return 9 - pf.rear[1 - colour][f]; }

int pawn_term(int c, int sq, const PawnFiles& pf, const PhaseWeights& w) {
    int rel = relative(c, sq);
    int f = file_of[sq];
    int r = rank_of[rel];
    int pst = pawn_table[rel];
    int score = PAWN_VALUE + pst;

    bool weak = r < pf.rear[c][f - 1] && r < pf.rear[c][f + 1];
    bool isolated = weak && pf.pawns[c][f - 1] == 0 && pf.pawns[c][f + 1] == 0;
    bool half_open = pf.pawns[1 - c][f] == 0;
    if (weak) {
        score += r == 2 ? w.weak_on_start_rank : w.weak;
        if (isolated) score += w.weak_isolated;
        if (half_open) {
            score += w.open_weak;
            if (isolated) score += w.open_isolated;
        }
    }
    int on_file = pf.pawns[c][f];
    if (on_file > 1) score -= w.doubled * (on_file - 1);
    bool passed = half_open && r >= enemy_rear(pf, c, f - 1) && r >= enemy_rear(pf, c, f + 1);
    if (passed) {
        score += w.passed_factor * pst + w.passed_bonus;
        if (!isolated) score += w.passed_supported;
    }
    return score;
}

int rook_term(int c, int sq, const PawnFiles& pf, const PhaseWeights& w) {
    int f = file_of[sq];
    int score = ROOK_VALUE;
    if (rank_of[relative(c, sq)] == 7) score += w.rook_seventh;
    if (pf.pawns[c][f] == 0) {
        score += 5;
        if (pf.pawns[1 - c][f] == 0) score += 3;
    }
    return score;
}

bool minor_piece_home_unmoved(int c) {
    for (int sq : {B1, C1, F1, G1})
        if (moved_count[relative(c, sq)] == 0) return true;
    return false;
}

int queen_term(int c, int sq, const PhaseWeights& w) {
    int score = QUEEN_VALUE;
    if (w.queen_early && relative(c, sq) != D1 && minor_piece_home_unmoved(c)) score += w.queen_early;
    return score;
}

// The shelter a file gives the king: the nearer the own pawn ahead of it,
// the better; no such pawn costs the most.
int shelter_term(int c, int king_rank, int f, int per_rank, const PawnFiles& pf,
                 const PhaseWeights& w) {
    if (pf.pawns[c][f] > 0 && pf.rear[c][f] > king_rank)
        return per_rank * (pf.rear[c][f] - king_rank - 1);
    return w.shelter_missing;
}

int king_term(int c, int sq, const PawnFiles& pf, const PhaseWeights& w) {
    int rel = relative(c, sq);
    int f = file_of[sq];
    int r = rank_of[rel];
    int score = king_table[rel];
    int castled = c == WHITE ? white_castled : black_castled;
    if (castled) {
        score += 20;
    } else if (moved_count[relative(c, E1)] != 0) {
        score += w.uncastled;
        if (pf.pawns[c][f] == 0) score += w.uncastled_open;
    }
    score += shelter_term(c, r, f, w.shelter_own, pf, w);
    score += shelter_term(c, r, f - 1, w.shelter_side, pf, w);
    score += shelter_term(c, r, f + 1, w.shelter_side, pf, w);
    return score;
}

int piece_term(int sq, const PawnFiles& pf, const PhaseWeights& w) {
    int p = board[sq];
    int c = colour_of(p);
    switch (p) {
        case WhitePawn:
        case BlackPawn: return pawn_term(c, sq, pf, w);
        case WhiteKnight:
        case BlackKnight: return KNIGHT_VALUE + knight_table[relative(c, sq)];
        case WhiteBishop:
        case BlackBishop: return BISHOP_VALUE + bishop_table[relative(c, sq)];
        case WhiteRook:
        case BlackRook: return rook_term(c, sq, pf, w);
        case WhiteQueen:
        case BlackQueen: return queen_term(c, sq, w);
        case WhiteKing:
        case BlackKing: return w.king_terms ? king_term(c, sq, pf, w) : 0;
        default: return 0;
    }
}

// A centre pawn still at home behind a piece blocks the development of the
// pieces behind it.
int blocked_centre_term(int c, const PhaseWeights& w) {
    int score = 0;
    for (int sq : {D2, E2}) {
        int home = relative(c, sq);
        if (moved_count[home] == 0 && board[relative(c, sq + 12)] != Empty) score += w.blocked_centre;
    }
    return score;
}

// With the kings on opposite wings each side storms with its pawns; files
// before the own king that no enemy pawn can open are worth less to it.
int wing_term(int c, int own_king, int enemy_king, const PawnFiles& pf, const PhaseWeights& w) {
    int score = 0;
    int ef = file_of[enemy_king];
    for (int f = ef - 1; f <= ef + 1; ++f) score += w.storm_factor * pf.rear[c][f];
    int of = file_of[own_king];
    for (int f = of - 1; f <= of + 1; ++f)
        if (pf.pawns[1 - c][f] == 0) score += f == of ? w.wing_open_own : w.wing_open_side;
    return score;
}

int minors(const PieceCounts& pc, int c) { return pc.knights[c] + pc.bishops[c]; }
int majors(const PieceCounts& pc, int c) { return pc.rooks[c] + pc.queens[c]; }

// Extra minor pieces outweigh the majors they were traded for only by a
// clear margin.
int imbalance_term(const PieceCounts& pc) {
    int minor_diff = minors(pc, WHITE) - minors(pc, BLACK);
    int major_gap = std::abs(majors(pc, WHITE) - majors(pc, BLACK));
    if (minor_diff != 0) {
        if (major_gap > 2) return 0;
        int needed = major_gap + 1;
        if (minor_diff >= needed) return IMBALANCE_BONUS;
        if (-minor_diff >= needed) return -IMBALANCE_BONUS;
        return 0;
    }
    if (major_gap == 0) {
        if (pc.queens[WHITE] && !pc.queens[BLACK]) return IMBALANCE_BONUS;
        if (pc.queens[BLACK] && !pc.queens[WHITE]) return -IMBALANCE_BONUS;
    }
    return 0;
}

// Pawnless endings that neither side can win by force.
bool drawn_ending(const PieceCounts& pc) {
    int rooks = pc.rooks[WHITE] + pc.rooks[BLACK];
    int queens = pc.queens[WHITE] + pc.queens[BLACK];
    int knights = pc.knights[WHITE] + pc.knights[BLACK];
    if (rooks == 0 && queens == 0) {
        if (knights == 0) return std::abs(pc.bishops[WHITE] - pc.bishops[BLACK]) <= 1;
        auto cannot_mate = [&](int c) {
            return (pc.bishops[c] == 0 && pc.knights[c] <= 2) ||
                   (pc.bishops[c] == 1 && pc.knights[c] == 0);
        };
        if (cannot_mate(WHITE) && cannot_mate(BLACK)) return true;
    }
    if (queens != 0) return false;
    if (pc.rooks[WHITE] == 1 && pc.rooks[BLACK] == 1 && minors(pc, WHITE) <= 1 &&
        minors(pc, BLACK) <= 1)
        return true;
    auto lone_rook = [&](int c) { return pc.rooks[c] == 1 && minors(pc, c) == 0; };
    auto minors_only = [&](int c) {
        return pc.rooks[c] == 0 && (minors(pc, c) == 1 || minors(pc, c) == 2);
    };
    return (lone_rook(WHITE) && minors_only(BLACK)) || (lone_rook(BLACK) && minors_only(WHITE));
}

int orthodox_score(const PhaseWeights& w) {
    PawnFiles pf;
    PieceCounts pc;
    count_pawns_and_pieces(pf, pc);

    int side[2] = {0, 0};
    for_each_piece([&](int sq) { side[colour_of(board[sq])] += piece_term(sq, pf, w); });
    for (int c = 0; c < 2; ++c) side[c] += blocked_centre_term(c, w);
    if (w.opposite_wings && std::abs(file_of[white_king_square] - file_of[black_king_square]) > 2) {
        side[WHITE] += wing_term(WHITE, white_king_square, black_king_square, pf, w);
        side[BLACK] += wing_term(BLACK, black_king_square, white_king_square, pf, w);
    }
    int score = side[WHITE] - side[BLACK];

    if (w.endgame) {
        if (pc.pawns == 0) {
            if (drawn_ending(pc)) score = 0;
        } else {
            score += imbalance_term(pc);
        }
        score += endgame_king_table[white_king_square] - endgame_king_table[black_king_square];
    } else if (w.imbalance) {
        score += imbalance_term(pc);
    }
    return score;
}

int evaluate_phase(const PhaseWeights& w) {
    int score;
    if (!eval_cache_probe(&score)) {
        score = orthodox_score(w);
        eval_cache_store(score);
    }
    return side_to_move_view(score);
}

}  // namespace

int evaluate_opening() { return evaluate_phase(opening_weights); }
int evaluate_middlegame() { return evaluate_phase(middlegame_weights); }
int evaluate_endgame() { return evaluate_phase(endgame_weights); }
