#include "eval/orthodox.h"

#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "board/probes.h"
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
    int8_t pawns[2][10];
    int8_t rear[2][10];
};

struct PieceCounts {
    int knights[2];
    int bishops[2];
    int rooks[2];
    int queens[2];
    int pawns;  // nonzero when any pawn is on the board
};

// The pawn files and the pawn terms depend on the pawns alone, and the same
// pawns come back at most nodes of a search, so they are kept per pawn
// placement. The key is the placement itself (both colours' pawn squares),
// so an entry never answers for other pawns.
struct PawnEntry {
    SquareSet pawns[2];
    int phase_tag;   // 1 + the phase whose weights gave score, 0 when empty
    int score;       // White's view, both colours' pawn terms
    PawnFiles files;
};
static_assert(sizeof(PawnEntry) == 64, "a pawn entry fills one cache line");

// A slot of the pawn table, which the search threads share without a lock:
// the entry's eight words, each read and written whole. The first holds the
// white pawns mixed with a hash of the other seven, so that an entry mixed
// from two writes never passes for a stored one.
struct alignas(64) PawnSlot {
    uint64_t words[8];
};
static_assert(sizeof(PawnSlot) == sizeof(PawnEntry), "a pawn slot holds one entry");
constexpr int PAWN_ENTRY_BITS = 13;
PawnSlot pawn_entries[1 << PAWN_ENTRY_BITS];

// A hash of words 1 to 7 of an entry; 0 for an empty (zeroed) slot.
uint64_t pawn_check(const uint64_t* w) {
    const uint64_t h = w[1] * 0x9e3779b97f4a7c15ull + w[2] * 0xc2b2ae3d27d4eb4full +
                       w[3] * 0x165667b19e3779f9ull + w[4] * 0xd6e8feb86659fd93ull +
                       w[5] * 0xff51afd7ed558ccdull + w[6] * 0xc4ceb9fe1a85ec53ull +
                       w[7] * 0x27d4eb2f165667c5ull;
    return h ^ (h >> 29);
}

uint32_t pawn_slot(SquareSet white, SquareSet black) {
    const uint64_t mixed = (white ^ (black * 0x9e3779b97f4a7c15ull)) * 0xbf58476d1ce4e5b9ull;
    return static_cast<uint32_t>(mixed >> (64 - PAWN_ENTRY_BITS));
}

constexpr MailboxTable mirrored(const MailboxTable& t) {
    MailboxTable m{};
    for (int sq = 0; sq < BOARD_CELLS; ++sq) m[sq] = t[mirror_square[sq]];
    return m;
}

// Each table as each colour reads it at the piece's own square.
constexpr MailboxTable pawn_tables[2] = {pawn_table, mirrored(pawn_table)};
constexpr MailboxTable knight_tables[2] = {knight_table, mirrored(knight_table)};
constexpr MailboxTable bishop_tables[2] = {bishop_table, mirrored(bishop_table)};
constexpr MailboxTable king_tables[2] = {king_table, mirrored(king_table)};

// Material and square value of a knight or bishop by piece code and square,
// negative for Black; 0 for the other codes.
constexpr auto minor_values = [] {
    std::array<MailboxTable, PIECE_CODES> t{};
    for (int sq = 0; sq < BOARD_CELLS; ++sq) {
        if (!on_board(sq)) continue;
        t[WhiteKnight][sq] = KNIGHT_VALUE + knight_tables[WHITE][sq];
        t[BlackKnight][sq] = -(KNIGHT_VALUE + knight_tables[BLACK][sq]);
        t[WhiteBishop][sq] = BISHOP_VALUE + bishop_tables[WHITE][sq];
        t[BlackBishop][sq] = -(BISHOP_VALUE + bishop_tables[BLACK][sq]);
    }
    return t;
}();

// The rank of a square as its owner counts it.
template <int C>
int own_rank(int sq) {
    return C == WHITE ? rank_of[sq] : 9 - rank_of[sq];
}
// The square as its owner sees the board.
template <int C>
constexpr int relative(int sq) {
    return C == WHITE ? sq : mirror_square[sq];
}


// The enemy's rearmost pawn on a file, in the owner's ranks (2 when the
// enemy has none there, so such a file never stops a passed pawn).
template <int C>
int enemy_rear(const PawnFiles& pf, int f) {
    return 9 - pf.rear[1 - C][f];
}

template <int C, const PhaseWeights& W>
int pawn_term(int sq, const PawnFiles& pf) {
    const int f = file_of[sq];
    const int r = own_rank<C>(sq);
    const int pst = pawn_tables[C][sq];
    int score = PAWN_VALUE + pst;

    const bool weak = r < pf.rear[C][f - 1] && r < pf.rear[C][f + 1];
    const bool isolated = weak && pf.pawns[C][f - 1] == 0 && pf.pawns[C][f + 1] == 0;
    const bool half_open = pf.pawns[1 - C][f] == 0;
    if (weak) {
        score += r == 2 ? W.weak_on_start_rank : W.weak;
        if (isolated) score += W.weak_isolated;
        if (half_open) {
            score += W.open_weak;
            if (isolated) score += W.open_isolated;
        }
    }
    const int on_file = pf.pawns[C][f];
    if (on_file > 1) score -= W.doubled * (on_file - 1);
    const bool passed =
        half_open && r >= enemy_rear<C>(pf, f - 1) && r >= enemy_rear<C>(pf, f + 1);
    if (passed) {
        score += W.passed_factor * pst + W.passed_bonus;
        if (!isolated) score += W.passed_supported;
    }
    return score;
}

template <int C, const PhaseWeights& W>
int rook_term(int sq, const PawnFiles& pf) {
    const int f = file_of[sq];
    int score = ROOK_VALUE;
    if (own_rank<C>(sq) == 7) score += W.rook_seventh;
    if (pf.pawns[C][f] == 0) {
        score += 5;
        if (pf.pawns[1 - C][f] == 0) score += 3;
    }
    return score;
}

template <int C>
bool minor_piece_home_unmoved() {
    return moved_count[relative<C>(B1)] == 0 || moved_count[relative<C>(C1)] == 0 ||
           moved_count[relative<C>(F1)] == 0 || moved_count[relative<C>(G1)] == 0;
}

template <int C, const PhaseWeights& W>
int queen_term(int sq) {
    int score = QUEEN_VALUE;
    if (W.queen_early && relative<C>(sq) != D1 && minor_piece_home_unmoved<C>())
        score += W.queen_early;
    return score;
}

// The shelter a file gives the king: the nearer the own pawn ahead of it,
// the better; no such pawn costs the most.
template <int C, const PhaseWeights& W>
int shelter_term(int king_rank, int f, int per_rank, const PawnFiles& pf) {
    if (pf.pawns[C][f] > 0 && pf.rear[C][f] > king_rank)
        return per_rank * (pf.rear[C][f] - king_rank - 1);
    return W.shelter_missing;
}

template <int C, const PhaseWeights& W>
int king_term(int sq, const PawnFiles& pf) {
    const int f = file_of[sq];
    const int r = own_rank<C>(sq);
    int score = king_tables[C][sq];
    const int castled = C == WHITE ? white_castled : black_castled;
    if (castled) {
        score += 20;
    } else if (moved_count[relative<C>(E1)] != 0) {
        score += W.uncastled;
        if (pf.pawns[C][f] == 0) score += W.uncastled_open;
    }
    score += shelter_term<C, W>(r, f, W.shelter_own, pf);
    score += shelter_term<C, W>(r, f - 1, W.shelter_side, pf);
    score += shelter_term<C, W>(r, f + 1, W.shelter_side, pf);
    return score;
}

template <int C>
void note_pawn(int sq, PawnFiles& pf) {
    const int f = file_of[sq];
    const int r = own_rank<C>(sq);
    ++pf.pawns[C][f];
    if (r < pf.rear[C][f]) pf.rear[C][f] = r;
}

template <int C, const PhaseWeights& W>
int pawn_terms(SquareSet pawns, const PawnFiles& pf) {
    int score = 0;
    for (; pawns; pawns &= pawns - 1) score += pawn_term<C, W>(square_of_bit[lowest_bit(pawns)], pf);
    return score;
}

// The pawn files and pawn terms of these pawns, from the cache or computed
// and entered there.
template <const PhaseWeights& W>
PawnEntry pawn_structure(const SquareSet pawns[2], int phase) {
    PawnSlot& slot = pawn_entries[pawn_slot(pawns[WHITE], pawns[BLACK])];
    uint64_t w[8];
    for (int i = 0; i < 8; ++i) w[i] = load_relaxed(slot.words[i]);
    PawnEntry e;
    std::memcpy(&e, w, sizeof e);
    if (e.phase_tag == phase + 1 && e.pawns[BLACK] == pawns[BLACK] &&
        (w[0] ^ pawn_check(w)) == pawns[WHITE]) {
        e.pawns[WHITE] = pawns[WHITE];
        return e;
    }
    PawnFiles& pf = e.files;
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 10; ++f) {
            pf.pawns[c][f] = 0;
            pf.rear[c][f] = 7;
        }
    for (SquareSet b = pawns[WHITE]; b; b &= b - 1) note_pawn<WHITE>(square_of_bit[lowest_bit(b)], pf);
    for (SquareSet b = pawns[BLACK]; b; b &= b - 1) note_pawn<BLACK>(square_of_bit[lowest_bit(b)], pf);
    e.pawns[WHITE] = pawns[WHITE];
    e.pawns[BLACK] = pawns[BLACK];
    e.phase_tag = phase + 1;
    e.score = pawn_terms<WHITE, W>(pawns[WHITE], pf) - pawn_terms<BLACK, W>(pawns[BLACK], pf);
    std::memcpy(w, &e, sizeof e);
    w[0] ^= pawn_check(w);
    for (int i = 0; i < 8; ++i) store_relaxed(slot.words[i], w[i]);
    return e;
}

int bit_count(SquareSet s) {
    int n = 0;
    for (; s; s &= s - 1) ++n;
    return n;
}

PieceCounts piece_counts() {
    PieceCounts pc;
    pc.knights[WHITE] = bit_count(piece_sets[WhiteKnight]);
    pc.knights[BLACK] = bit_count(piece_sets[BlackKnight]);
    pc.bishops[WHITE] = bit_count(piece_sets[WhiteBishop]);
    pc.bishops[BLACK] = bit_count(piece_sets[BlackBishop]);
    pc.rooks[WHITE] = bit_count(piece_sets[WhiteRook]);
    pc.rooks[BLACK] = bit_count(piece_sets[BlackRook]);
    pc.queens[WHITE] = bit_count(piece_sets[WhiteQueen]);
    pc.queens[BLACK] = bit_count(piece_sets[BlackQueen]);
    pc.pawns = (piece_sets[WhitePawn] | piece_sets[BlackPawn]) != 0;
    return pc;
}

// The knights and bishops: material and square value, White's view.
int minor_pieces_term() {
    int score = 0;
    for (int p : {WhiteKnight, BlackKnight, WhiteBishop, BlackBishop})
        for (SquareSet b = piece_sets[p]; b; b &= b - 1) score += minor_values[p][square_of_bit[lowest_bit(b)]];
    return score;
}

// Second pass: the rooks, queens and kings of one side.
template <int C, const PhaseWeights& W>
int file_terms(const PawnFiles& pf) {
    constexpr int rook = C == WHITE ? WhiteRook : BlackRook;
    constexpr int queen = C == WHITE ? WhiteQueen : BlackQueen;
    constexpr int king = C == WHITE ? WhiteKing : BlackKing;
    int score = 0;
    for (SquareSet b = piece_sets[rook]; b; b &= b - 1)
        score += rook_term<C, W>(square_of_bit[lowest_bit(b)], pf);
    for (SquareSet b = piece_sets[queen]; b; b &= b - 1)
        score += queen_term<C, W>(square_of_bit[lowest_bit(b)]);
    if (W.king_terms)
        for (SquareSet b = piece_sets[king]; b; b &= b - 1)
            score += king_term<C, W>(square_of_bit[lowest_bit(b)], pf);
    return score;
}

// A centre pawn still at home behind a piece blocks the development of the
// pieces behind it.
template <int C, const PhaseWeights& W>
int blocked_centre_term() {
    int score = 0;
    for (int sq : {D2, E2}) {
        const int home = relative<C>(sq);
        if (moved_count[home] == 0 && board[relative<C>(sq + 12)] != Empty)
            score += W.blocked_centre;
    }
    return score;
}

// With the kings on opposite wings each side storms with its pawns; files
// before the own king that no enemy pawn can open are worth less to it.
template <int C, const PhaseWeights& W>
int wing_term(int own_king, int enemy_king, const PawnFiles& pf) {
    int score = 0;
    const int ef = file_of[enemy_king];
    for (int f = ef - 1; f <= ef + 1; ++f) score += W.storm_factor * pf.rear[C][f];
    const int of = file_of[own_king];
    for (int f = of - 1; f <= of + 1; ++f)
        if (pf.pawns[1 - C][f] == 0) score += f == of ? W.wing_open_own : W.wing_open_side;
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

template <const PhaseWeights& W>
int orthodox_score(int phase) {
    const PieceCounts pc = piece_counts();
    const SquareSet pawn_sets[2] = {piece_sets[WhitePawn], piece_sets[BlackPawn]};
    const PawnEntry pawns = pawn_structure<W>(pawn_sets, phase);
    const PawnFiles& pf = pawns.files;
    int side[2] = {minor_pieces_term() + pawns.score, 0};
    side[WHITE] += file_terms<WHITE, W>(pf) + blocked_centre_term<WHITE, W>();
    side[BLACK] += file_terms<BLACK, W>(pf) + blocked_centre_term<BLACK, W>();
    if (W.opposite_wings && std::abs(file_of[white_king_square] - file_of[black_king_square]) > 2) {
        side[WHITE] += wing_term<WHITE, W>(white_king_square, black_king_square, pf);
        side[BLACK] += wing_term<BLACK, W>(black_king_square, white_king_square, pf);
    }
    int score = side[WHITE] - side[BLACK];

    if (W.endgame) {
        if (pc.pawns == 0) {
            if (drawn_ending(pc)) score = 0;
        } else {
            score += imbalance_term(pc);
        }
        score += endgame_king_table[white_king_square] - endgame_king_table[black_king_square];
    } else if (W.imbalance) {
        score += imbalance_term(pc);
    }
    return score;
}

template <const PhaseWeights& W>
int evaluate_phase(int phase) {
    // The pawn entry starts loading while the cache is probed.
    prefetch_line(reinterpret_cast<const char*>(&pawn_entries[pawn_slot(piece_sets[WhitePawn], piece_sets[BlackPawn])]));
    int score;
    if (!eval_cache_probe(&score)) {
        score = orthodox_score<W>(phase);
        eval_cache_store(score);
    }
    return side_to_move_view(score);
}

}  // namespace

int evaluate_opening() { return evaluate_phase<opening_weights>(Opening); }
int evaluate_middlegame() { return evaluate_phase<middlegame_weights>(Middlegame); }
int evaluate_endgame() { return evaluate_phase<endgame_weights>(Endgame); }
