#include "eval/orthodox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "board/probes.h"
#include "board/state.h"
#include "board/types.h"
#include "eval/cache.h"
#include "eval/square_tables.h"
#include "eval/tuning.h"
#include "eval/weights.h"
#include "eval/weights_classic.h"
#include "eval/weights_tuned.h"

namespace {

constexpr int WHITE = 0;
constexpr int BLACK = 1;

constexpr int D2 = D1 + 12;
constexpr int E2 = E1 + 12;

constexpr MailboxTable mirrored(const MailboxTable& t) {
    MailboxTable m{};
    for (int sq = 0; sq < BOARD_CELLS; ++sq) m[sq] = t[mirror_square[sq]];
    return m;
}

// A weight set as the evaluation reads it: each table as each colour reads
// it at the piece's own square (Black at the mirrored square), and the
// knights and bishops with their material folded in.
struct OrthodoxTables {
    int pawn_value, rook_value, queen_value, imbalance_bonus;
    int rook_open, rook_half_open, castled;
    ActivityWeights activity;
    MailboxTable pawn[2], king[2], endgame_king[2];
    // Material and square value of a knight or bishop by piece code and
    // square, negative for Black; 0 for the other codes.
    std::array<MailboxTable, PIECE_CODES> minor;
};

constexpr OrthodoxTables orthodox_tables(const OrthodoxWeights& w) {
    OrthodoxTables t{};
    t.pawn_value = w.pawn;
    t.rook_value = w.rook;
    t.queen_value = w.queen;
    t.imbalance_bonus = w.imbalance;
    t.rook_open = w.rook_open;
    t.rook_half_open = w.rook_half_open;
    t.castled = w.castled;
    t.activity = w.activity;
    t.pawn[0] = white_view(w.pawn_table);
    t.pawn[1] = mirrored(t.pawn[0]);
    t.king[0] = white_view(w.king_table);
    t.king[1] = mirrored(t.king[0]);
    t.endgame_king[0] = white_view(w.endgame_king_table);
    t.endgame_king[1] = mirrored(t.endgame_king[0]);
    const MailboxTable knight = white_view(w.knight_table);
    const MailboxTable bishop = white_view(w.bishop_table);
    const MailboxTable black_knight = mirrored(knight);
    const MailboxTable black_bishop = mirrored(bishop);
    for (int sq = 0; sq < BOARD_CELLS; ++sq) {
        if (!on_board(sq)) continue;
        t.minor[WhiteKnight][sq] = w.knight + knight[sq];
        t.minor[BlackKnight][sq] = -(w.knight + black_knight[sq]);
        t.minor[WhiteBishop][sq] = w.bishop + bishop[sq];
        t.minor[BlackBishop][sq] = -(w.bishop + black_bishop[sq]);
    }
    return t;
}

// The endgame half of a set with endgame values: the set with those values
// in place of the ones that hold in every phase.
constexpr OrthodoxWeights endgame_half(const OrthodoxWeights& w) {
    OrthodoxWeights e = w;
    const EndgameValues& v = w.endgame_values;
    e.pawn = v.pawn;
    e.knight = v.knight;
    e.bishop = v.bishop;
    e.rook = v.rook;
    e.queen = v.queen;
    e.imbalance = v.imbalance;
    e.rook_open = v.rook_open;
    e.rook_half_open = v.rook_half_open;
    e.pawn_table = v.pawn_table;
    e.knight_table = v.knight_table;
    e.bishop_table = v.bishop_table;
    return e;
}

// The two sets; each phase's weights stand alone, as the templates below
// take them by reference.
constexpr OrthodoxTables classic_tables = orthodox_tables(CLASSIC_WEIGHTS.orthodox);
constexpr PhaseWeights classic_opening = CLASSIC_WEIGHTS.orthodox.opening;
constexpr PhaseWeights classic_middlegame = CLASSIC_WEIGHTS.orthodox.middlegame;
constexpr PhaseWeights classic_endgame = CLASSIC_WEIGHTS.orthodox.endgame;
constexpr OrthodoxTables tuned_tables = orthodox_tables(TUNED_WEIGHTS.orthodox);
constexpr PhaseWeights tuned_opening = TUNED_WEIGHTS.orthodox.opening;
constexpr PhaseWeights tuned_middlegame = TUNED_WEIGHTS.orthodox.middlegame;
constexpr PhaseWeights tuned_endgame = TUNED_WEIGHTS.orthodox.endgame;
constexpr bool tuned_tapered = TUNED_WEIGHTS.orthodox.endgame_values.on;
constexpr OrthodoxTables tuned_endgame_tables = orthodox_tables(endgame_half(TUNED_WEIGHTS.orthodox));
// The tuner's set, changed at run time (eval/tuning.h).
OrthodoxTables trial_tables, trial_endgame_tables;
PhaseWeights trial_opening, trial_middlegame, trial_endgame;
bool trial_tapered;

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
    int16_t score;   // White's view, both colours' pawn terms
    int16_t endgame_score;  // ... under the endgame half of a tapered set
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

template <int C, const OrthodoxTables& T, const PhaseWeights& W>
int pawn_term(int sq, const PawnFiles& pf) {
    const int f = file_of[sq];
    const int r = own_rank<C>(sq);
    const int pst = T.pawn[C][sq];
    int score = T.pawn_value + pst;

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

template <int C, const OrthodoxTables& T, const PhaseWeights& W>
int rook_term(int sq, const PawnFiles& pf) {
    const int f = file_of[sq];
    int score = T.rook_value;
    if (own_rank<C>(sq) == 7) score += W.rook_seventh;
    if (pf.pawns[C][f] == 0) {
        score += T.rook_open;
        if (pf.pawns[1 - C][f] == 0) score += T.rook_half_open;
    }
    return score;
}

template <int C>
bool minor_piece_home_unmoved(Position& pos) {
    return pos.moved_count[relative<C>(B1)] == 0 || pos.moved_count[relative<C>(C1)] == 0 ||
           pos.moved_count[relative<C>(F1)] == 0 || pos.moved_count[relative<C>(G1)] == 0;
}

template <int C, const OrthodoxTables& T, const PhaseWeights& W>
int queen_term(Position& pos, int sq) {
    int score = T.queen_value;
    if (W.queen_early && relative<C>(sq) != D1 && minor_piece_home_unmoved<C>(pos))
        score += W.queen_early;
    return score;
}

// The shelter a file gives the king: the nearer the own pawn ahead of it,
// the better; no such pawn costs the most.
template <int C, const OrthodoxTables& T, const PhaseWeights& W>
int shelter_term(int king_rank, int f, int per_rank, const PawnFiles& pf) {
    if (pf.pawns[C][f] > 0 && pf.rear[C][f] > king_rank)
        return per_rank * (pf.rear[C][f] - king_rank - 1);
    return W.shelter_missing;
}

template <int C, const OrthodoxTables& T, const PhaseWeights& W>
int king_term(Position& pos, int sq, const PawnFiles& pf) {
    const int f = file_of[sq];
    const int r = own_rank<C>(sq);
    int score = T.king[C][sq];
    const int castled = C == WHITE ? pos.white_castled : pos.black_castled;
    if (castled) {
        score += T.castled;
    } else if (pos.moved_count[relative<C>(E1)] != 0) {
        score += W.uncastled;
        if (pf.pawns[C][f] == 0) score += W.uncastled_open;
    }
    score += shelter_term<C, T, W>(r, f, W.shelter_own, pf);
    score += shelter_term<C, T, W>(r, f - 1, W.shelter_side, pf);
    score += shelter_term<C, T, W>(r, f + 1, W.shelter_side, pf);
    return score;
}

template <int C>
void note_pawn(int sq, PawnFiles& pf) {
    const int f = file_of[sq];
    const int r = own_rank<C>(sq);
    ++pf.pawns[C][f];
    if (r < pf.rear[C][f]) pf.rear[C][f] = r;
}

template <int C, const OrthodoxTables& T, const PhaseWeights& W>
int pawn_terms(SquareSet pawns, const PawnFiles& pf) {
    int score = 0;
    for (; pawns; pawns &= pawns - 1) score += pawn_term<C, T, W>(square_of_bit[lowest_bit(pawns)], pf);
    return score;
}

// The pawn files and pawn terms of these pawns, from the cache or computed
// and entered there; the tag tells the phase and the weight set apart. A
// tapered set also has the terms under its endgame half (TE, WE). The
// tuner's trial set never uses the cache, as its weights change.
template <const OrthodoxTables& T, const PhaseWeights& W, const OrthodoxTables& TE, const PhaseWeights& WE,
          bool Tapered, bool Cached>
PawnEntry pawn_structure(const SquareSet pawns[2], int tag) {
    PawnSlot& slot = pawn_entries[pawn_slot(pawns[WHITE], pawns[BLACK])];
    uint64_t w[8];
    PawnEntry e;
    if (Cached) {
        for (int i = 0; i < 8; ++i) w[i] = load_relaxed(slot.words[i]);
        std::memcpy(&e, w, sizeof e);
        if (e.phase_tag == tag && e.pawns[BLACK] == pawns[BLACK] && (w[0] ^ pawn_check(w)) == pawns[WHITE]) {
            e.pawns[WHITE] = pawns[WHITE];
            return e;
        }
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
    e.phase_tag = tag;
    e.score = static_cast<int16_t>(pawn_terms<WHITE, T, W>(pawns[WHITE], pf) -
                                   pawn_terms<BLACK, T, W>(pawns[BLACK], pf));
    e.endgame_score = Tapered ? static_cast<int16_t>(pawn_terms<WHITE, TE, WE>(pawns[WHITE], pf) -
                                                     pawn_terms<BLACK, TE, WE>(pawns[BLACK], pf))
                              : 0;
    if (Cached) {
        std::memcpy(w, &e, sizeof e);
        w[0] ^= pawn_check(w);
        for (int i = 0; i < 8; ++i) store_relaxed(slot.words[i], w[i]);
    }
    return e;
}

int bit_count(SquareSet s) {
    int n = 0;
    for (; s; s &= s - 1) ++n;
    return n;
}

PieceCounts piece_counts(Position& pos) {
    PieceCounts pc;
    pc.knights[WHITE] = bit_count(pos.piece_sets[WhiteKnight]);
    pc.knights[BLACK] = bit_count(pos.piece_sets[BlackKnight]);
    pc.bishops[WHITE] = bit_count(pos.piece_sets[WhiteBishop]);
    pc.bishops[BLACK] = bit_count(pos.piece_sets[BlackBishop]);
    pc.rooks[WHITE] = bit_count(pos.piece_sets[WhiteRook]);
    pc.rooks[BLACK] = bit_count(pos.piece_sets[BlackRook]);
    pc.queens[WHITE] = bit_count(pos.piece_sets[WhiteQueen]);
    pc.queens[BLACK] = bit_count(pos.piece_sets[BlackQueen]);
    pc.pawns = (pos.piece_sets[WhitePawn] | pos.piece_sets[BlackPawn]) != 0;
    return pc;
}

// The knights and bishops: material and square value, White's view.
template <const OrthodoxTables& T>
int minor_pieces_term(Position& pos) {
    int score = 0;
    for (int p : {WhiteKnight, BlackKnight, WhiteBishop, BlackBishop})
        for (SquareSet b = pos.piece_sets[p]; b; b &= b - 1) score += T.minor[p][square_of_bit[lowest_bit(b)]];
    return score;
}

// Second pass: the rooks, queens and kings of one side.
template <int C, const OrthodoxTables& T, const PhaseWeights& W>
int file_terms(Position& pos, const PawnFiles& pf) {
    constexpr int rook = C == WHITE ? WhiteRook : BlackRook;
    constexpr int queen = C == WHITE ? WhiteQueen : BlackQueen;
    constexpr int king = C == WHITE ? WhiteKing : BlackKing;
    int score = 0;
    for (SquareSet b = pos.piece_sets[rook]; b; b &= b - 1)
        score += rook_term<C, T, W>(square_of_bit[lowest_bit(b)], pf);
    for (SquareSet b = pos.piece_sets[queen]; b; b &= b - 1)
        score += queen_term<C, T, W>(pos, square_of_bit[lowest_bit(b)]);
    if (W.king_terms)
        for (SquareSet b = pos.piece_sets[king]; b; b &= b - 1)
            score += king_term<C, T, W>(pos, square_of_bit[lowest_bit(b)], pf);
    return score;
}

// A centre pawn still at home behind a piece blocks the development of the
// pieces behind it.
template <int C, const OrthodoxTables& T, const PhaseWeights& W>
int blocked_centre_term(Position& pos) {
    int score = 0;
    for (int sq : {D2, E2}) {
        const int home = relative<C>(sq);
        if (pos.moved_count[home] == 0 && pos.board[relative<C>(sq + 12)] != Empty)
            score += W.blocked_centre;
    }
    return score;
}

// With the kings on opposite wings each side storms with its pawns; files
// before the own king that no enemy pawn can open are worth less to it.
template <int C, const OrthodoxTables& T, const PhaseWeights& W>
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
int imbalance_term(const PieceCounts& pc, int bonus) {
    int minor_diff = minors(pc, WHITE) - minors(pc, BLACK);
    int major_gap = std::abs(majors(pc, WHITE) - majors(pc, BLACK));
    if (minor_diff != 0) {
        if (major_gap > 2) return 0;
        int needed = major_gap + 1;
        if (minor_diff >= needed) return bonus;
        if (-minor_diff >= needed) return -bonus;
        return 0;
    }
    if (major_gap == 0) {
        if (pc.queens[WHITE] && !pc.queens[BLACK]) return bonus;
        if (pc.queens[BLACK] && !pc.queens[WHITE]) return -bonus;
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


// ---- The attack terms ----------------------------------------------------

constexpr SquareSet FILE_A_BITS = 0x0101010101010101ull;
constexpr SquareSet FILE_H_BITS = FILE_A_BITS << 7;

// The squares the pawns of colour C attack.
template <int C>
SquareSet pawn_attacks(SquareSet pawns) {
    if (C == WHITE) return ((pawns & ~FILE_A_BITS) << 7) | ((pawns & ~FILE_H_BITS) << 9);
    return ((pawns & ~FILE_A_BITS) >> 9) | ((pawns & ~FILE_H_BITS) >> 7);
}

// The squares a slider on sq reaches along D, the first occupied one included.
template <int D>
SquareSet ray_reach(int sq, SquareSet occupied) {
    const SquareSet ray = line_rays[D][sq];
    const SquareSet hit = ray & occupied;
    if (!hit) return ray;
    const int blocker = (D & 1) == 0 ? lowest_bit(hit) : highest_bit(hit);
    return ray & ~line_rays[D][square_of_bit[blocker]];
}
SquareSet diagonal_reach(int sq, SquareSet occupied) {
    return ray_reach<NorthEast>(sq, occupied) | ray_reach<SouthWest>(sq, occupied) |
           ray_reach<NorthWest>(sq, occupied) | ray_reach<SouthEast>(sq, occupied);
}
SquareSet straight_reach(int sq, SquareSet occupied) {
    return ray_reach<North>(sq, occupied) | ray_reach<South>(sq, occupied) | ray_reach<East>(sq, occupied) |
           ray_reach<West>(sq, occupied);
}

// By colour and bit index: the squares ahead of a pawn on its own and the
// neighbouring files (an enemy pawn there stops it being passed), and on
// its own file alone.
struct PawnSpans {
    SquareSet passed[2][64];
    SquareSet front[2][64];
};
constexpr PawnSpans pawn_spans = [] {
    PawnSpans t{};
    for (int b = 0; b < 64; ++b) {
        const int f = b % 8, r = b / 8;
        for (int r2 = 0; r2 < 8; ++r2)
            for (int f2 = f - 1; f2 <= f + 1; ++f2) {
                if (f2 < 0 || f2 > 7) continue;
                const SquareSet bit = SquareSet{1} << (f2 + 8 * r2);
                for (int c = 0; c < 2; ++c) {
                    if (c == WHITE ? r2 <= r : r2 >= r) continue;
                    t.passed[c][b] |= bit;
                    if (f2 == f) t.front[c][b] |= bit;
                }
            }
    }
    return t;
}();

int distance(int a, int b) {
    return std::max(std::abs(file_of[a] - file_of[b]), std::abs(rank_of[a] - rank_of[b]));
}

struct Tapered {
    int mg = 0, eg = 0;
    void add(const int (&v)[2]) {
        mg += v[MG];
        eg += v[EG];
    }
    template <int N>
    void add(const int (&v)[2][N], int i) {
        mg += v[MG][i];
        eg += v[EG][i];
    }
};

// King-attack units per attacked square around the king, by attacker.
constexpr int KNIGHT_UNITS = 2, BISHOP_UNITS = 2, ROOK_UNITS = 3, QUEEN_UNITS = 5;

// The squares a side attacks: with every man, with its knights and
// bishops together and apart, with its rooks and with its queens.
struct SideAttacks {
    SquareSet all = 0, minors = 0, knights = 0, bishops = 0, rooks = 0, queens = 0;
};

// Kinds of the king-zone and safe-check weights.
enum ZoneKind : int { ZoneKnight = 0, ZoneBishop, ZoneRook, ZoneQueen };

// The squares ahead of a pawn on the neighbouring files: an enemy pawn
// there may one day attack a piece in front of it.
SquareSet attack_span(int colour, int bit) {
    return pawn_spans.passed[colour][bit] & ~pawn_spans.front[colour][bit];
}

// The attack terms of colour C's pieces, added to t (C's view); the squares
// they attack go to s.
template <int C>
void side_activity(Position& pos, const ActivityWeights& a, Tapered& t, SideAttacks& s) {
    constexpr int E = 1 - C;
    constexpr int knight = C == WHITE ? WhiteKnight : BlackKnight;
    constexpr int bishop = C == WHITE ? WhiteBishop : BlackBishop;
    constexpr int rook = C == WHITE ? WhiteRook : BlackRook;
    constexpr int queen = C == WHITE ? WhiteQueen : BlackQueen;
    constexpr int pawn = C == WHITE ? WhitePawn : BlackPawn;
    constexpr int enemy_pawn = C == WHITE ? BlackPawn : WhitePawn;
    const SquareSet occupied = pos.colour_squares[WHITE] | pos.colour_squares[BLACK];
    const SquareSet own_pawns = pos.piece_sets[pawn], enemy_pawns = pos.piece_sets[enemy_pawn];
    const SquareSet free = ~pos.colour_squares[C] & ~pawn_attacks<E>(enemy_pawns);
    const int own_king = C == WHITE ? pos.white_king_square : pos.black_king_square;
    const int enemy_king = C == WHITE ? pos.black_king_square : pos.white_king_square;
    const SquareSet zone = king_reach[enemy_king] | square_bit[enemy_king];
    int attackers = 0, units = 0;
    Tapered zone_score;
    auto attack = [&](SquareSet reach, int per_square, int kind) {
        const SquareSet hit = reach & zone;
        if (hit) {
            ++attackers;
            const int squares = __builtin_popcountll(hit);
            units += per_square * squares;
            zone_score.mg += squares * a.king_zone[MG][kind];
            zone_score.eg += squares * a.king_zone[EG][kind];
        }
    };
    const SquareSet pawn_guarded = pawn_attacks<C>(own_pawns);
    // Squares 4 to 6 as C counts ranks.
    constexpr SquareSet outpost_ranks = C == WHITE ? 0x0000ffffff000000ull : 0x000000ffffff0000ull;
    auto outpost = [&](int bit) {
        const SquareSet at = SquareSet{1} << bit;
        return (at & outpost_ranks & pawn_guarded) && !(attack_span(C, bit) & enemy_pawns);
    };
    for (SquareSet b = pos.piece_sets[knight]; b; b &= b - 1) {
        const int bit = lowest_bit(b);
        const SquareSet reach = knight_reach[square_of_bit[bit]];
        t.add(a.knight_mobility, __builtin_popcountll(reach & free));
        attack(reach, KNIGHT_UNITS, ZoneKnight);
        s.knights |= reach;
        if (outpost(bit)) t.add(a.knight_outpost);
    }
    for (SquareSet b = pos.piece_sets[bishop]; b; b &= b - 1) {
        const int bit = lowest_bit(b);
        const SquareSet reach = diagonal_reach(square_of_bit[bit], occupied);
        t.add(a.bishop_mobility, __builtin_popcountll(reach & free));
        attack(reach, BISHOP_UNITS, ZoneBishop);
        s.bishops |= reach;
        if (outpost(bit)) t.add(a.bishop_outpost);
    }
    for (SquareSet b = pos.piece_sets[rook]; b; b &= b - 1) {
        const SquareSet reach = straight_reach(square_of_bit[lowest_bit(b)], occupied);
        t.add(a.rook_mobility, __builtin_popcountll(reach & free));
        attack(reach, ROOK_UNITS, ZoneRook);
        s.rooks |= reach;
    }
    for (SquareSet b = pos.piece_sets[queen]; b; b &= b - 1) {
        const int sq = square_of_bit[lowest_bit(b)];
        const SquareSet reach = diagonal_reach(sq, occupied) | straight_reach(sq, occupied);
        t.add(a.queen_mobility, __builtin_popcountll(reach & free));
        attack(reach, QUEEN_UNITS, ZoneQueen);
        s.queens |= reach;
    }
    s.minors = s.knights | s.bishops;
    s.all = s.minors | s.rooks | s.queens | pawn_guarded | king_reach[own_king];
    if (attackers >= 2) {
        t.mg += a.king_attack[std::min(units, KING_ATTACK_UNITS - 1)] + zone_score.mg;
        t.eg += zone_score.eg;
    }
    if (pos.piece_sets[bishop] & (pos.piece_sets[bishop] - 1)) t.add(a.bishop_pair);
    const SquareSet threatened = pawn_attacks<C>(own_pawns) & pos.colour_squares[E] & ~enemy_pawns;
    const int threats = __builtin_popcountll(threatened);
    t.mg += threats * a.pawn_threat[MG];
    t.eg += threats * a.pawn_threat[EG];
}

// The material on the board that blends a middlegame and an endgame value:
// FULL with every piece on (a queen, rook and minor piece count 4, 2 and 1),
// 0 with none.
constexpr int FULL = 24;
int material_phase(const PieceCounts& pc) {
    int phase = 0;
    for (int c = 0; c < 2; ++c) phase += pc.knights[c] + pc.bishops[c] + 2 * pc.rooks[c] + 4 * pc.queens[c];
    return std::min(phase, FULL);
}

// The threats of colour C's pieces (attacks a, the enemy's e) on the
// enemy's, added to t.
template <int C>
void threat_terms(Position& pos, const ActivityWeights& aw, Tapered& t, const SideAttacks& a,
                  const SideAttacks& e) {
    constexpr int E = 1 - C;
    const SquareSet queens = pos.piece_sets[E == WHITE ? WhiteQueen : BlackQueen];
    const SquareSet majors = queens | pos.piece_sets[E == WHITE ? WhiteRook : BlackRook];
    const SquareSet pieces = pos.colour_squares[E] & ~pos.piece_sets[E == WHITE ? WhitePawn : BlackPawn] &
                             ~square_bit[E == WHITE ? pos.white_king_square : pos.black_king_square];
    const int minor_hits = __builtin_popcountll(a.minors & majors);
    const int rook_hits = __builtin_popcountll(a.rooks & queens);
    const int hanging = __builtin_popcountll(a.all & pieces & ~e.all);
    t.mg += minor_hits * aw.minor_threat[MG] + rook_hits * aw.rook_threat[MG] + hanging * aw.hanging[MG];
    t.eg += minor_hits * aw.minor_threat[EG] + rook_hits * aw.rook_threat[EG] + hanging * aw.hanging[EG];

    // Checks next move from squares the king's side does not attack.
    const SquareSet occupied = pos.colour_squares[WHITE] | pos.colour_squares[BLACK];
    const int king = E == WHITE ? pos.white_king_square : pos.black_king_square;
    const SquareSet safe = ~pos.colour_squares[C] & ~e.all;
    const SquareSet diagonal = diagonal_reach(king, occupied) & safe;
    const SquareSet straight = straight_reach(king, occupied) & safe;
    const int checks[4] = {__builtin_popcountll(knight_reach[king] & safe & a.knights),
                           __builtin_popcountll(diagonal & a.bishops), __builtin_popcountll(straight & a.rooks),
                           __builtin_popcountll((diagonal | straight) & a.queens)};
    for (int k = 0; k < 4; ++k) {
        t.mg += checks[k] * aw.safe_check[MG][k];
        t.eg += checks[k] * aw.safe_check[EG][k];
    }
}

// The passed pawns of colour C (the enemy's attacks e), added to t.
template <int C>
void passed_terms(Position& pos, const ActivityWeights& aw, Tapered& t, const SideAttacks& e) {
    constexpr int E = 1 - C;
    constexpr int pawn = C == WHITE ? WhitePawn : BlackPawn;
    constexpr int enemy_pawn = C == WHITE ? BlackPawn : WhitePawn;
    constexpr int back = C == WHITE ? South : North;
    const SquareSet own_pawns = pos.piece_sets[pawn], enemy_pawns = pos.piece_sets[enemy_pawn];
    const SquareSet occupied = pos.colour_squares[WHITE] | pos.colour_squares[BLACK];
    const int own_king = C == WHITE ? pos.white_king_square : pos.black_king_square;
    const int enemy_king = C == WHITE ? pos.black_king_square : pos.white_king_square;
    const SquareSet own_rooks = pos.piece_sets[C == WHITE ? WhiteRook : BlackRook];
    const SquareSet enemy_rooks = pos.piece_sets[E == WHITE ? WhiteRook : BlackRook];
    const bool pawn_ending = (pos.colour_squares[E] & ~enemy_pawns) == square_bit[enemy_king];
    for (SquareSet b = own_pawns; b; b &= b - 1) {
        const int bit = lowest_bit(b);
        if ((pawn_spans.passed[C][bit] & enemy_pawns) || (pawn_spans.front[C][bit] & own_pawns)) continue;
        const int sq = square_of_bit[bit];
        const int r = own_rank<C>(sq);
        const int stop = C == WHITE ? sq + RANK_STEP : sq - RANK_STEP;
        t.add(aw.passed_rank, r);
        if (pos.board[stop] == Empty) t.add(aw.passed_free, r);
        if (r > 3)
            t.eg += (r - 3) * (aw.passed_own_king * distance(own_king, stop) +
                               aw.passed_enemy_king * distance(enemy_king, stop));
        const SquareSet path = pawn_spans.front[C][bit];
        if (!(path & occupied)) {
            t.add(aw.passed_path, r);
            if (!(path & e.all)) t.add(aw.passed_safe, r);
            if (pawn_ending) {
                // The rule of the square, with the enemy king to move (the
                // evaluation reads the board alone, not the side to move):
                // it cannot reach the promotion square in time.
                const int promotion = C == WHITE ? sq + (8 - r) * RANK_STEP : sq - (8 - r) * RANK_STEP;
                const int pawn_moves = std::min(8 - r, 5);
                if (distance(enemy_king, promotion) - 1 > pawn_moves)
                    t.eg += aw.passed_unstoppable;
            }
        }
        const SquareSet behind = ray_reach<back>(sq, occupied);
        if (behind & own_rooks) t.add(aw.passed_rook_behind);
        if (behind & enemy_rooks) t.add(aw.passed_enemy_rook_behind);
    }
}

// The attack terms, White's view, middlegame and endgame halves.
Tapered activity_halves(Position& pos, const ActivityWeights& a) {
    Tapered w, b;
    SideAttacks wa, ba;
    side_activity<WHITE>(pos, a, w, wa);
    side_activity<BLACK>(pos, a, b, ba);
    threat_terms<WHITE>(pos, a, w, wa, ba);
    threat_terms<BLACK>(pos, a, b, ba, wa);
    passed_terms<WHITE>(pos, a, w, ba);
    passed_terms<BLACK>(pos, a, b, wa);
    w.mg -= b.mg;
    w.eg -= b.eg;
    return w;
}

// The attack terms blended by the material on the board: all middlegame
// with every piece on, all endgame with none.
int activity_score(Position& pos, const ActivityWeights& a, const PieceCounts& pc) {
    const Tapered t = activity_halves(pos, a);
    const int phase = material_phase(pc);
    return (t.mg * phase + t.eg * (FULL - phase)) / FULL;
}

// Every term of one phase's weights, White's view, given the pawn terms
// and the attack terms' share.
template <const OrthodoxTables& T, const PhaseWeights& W>
int phase_score(Position& pos, const PieceCounts& pc, const PawnFiles& pf, int pawn_score, int activity) {
    int side[2] = {minor_pieces_term<T>(pos) + pawn_score, 0};
    side[WHITE] += file_terms<WHITE, T, W>(pos, pf) + blocked_centre_term<WHITE, T, W>(pos);
    side[BLACK] += file_terms<BLACK, T, W>(pos, pf) + blocked_centre_term<BLACK, T, W>(pos);
    if (W.opposite_wings && std::abs(file_of[pos.white_king_square] - file_of[pos.black_king_square]) > 2) {
        side[WHITE] += wing_term<WHITE, T, W>(pos.white_king_square, pos.black_king_square, pf);
        side[BLACK] += wing_term<BLACK, T, W>(pos.black_king_square, pos.white_king_square, pf);
    }
    int score = side[WHITE] - side[BLACK] + activity;

    if (W.endgame) {
        if (pc.pawns == 0) {
            if (drawn_ending(pc)) score = 0;
        } else {
            score += imbalance_term(pc, T.imbalance_bonus);
        }
        score += T.endgame_king[WHITE][pos.white_king_square] - T.endgame_king[BLACK][pos.black_king_square];
    } else if (W.imbalance) {
        score += imbalance_term(pc, T.imbalance_bonus);
    }
    return score;
}

// The evaluation under one phase's weights, White's view.
template <const OrthodoxTables& T, const PhaseWeights& W, bool Cached>
int orthodox_score(Position& pos, int tag) {
    const PieceCounts pc = piece_counts(pos);
    const SquareSet pawn_sets[2] = {pos.piece_sets[WhitePawn], pos.piece_sets[BlackPawn]};
    const PawnEntry pawns = pawn_structure<T, W, T, W, false, Cached>(pawn_sets, tag);
    const int activity = T.activity.on ? activity_score(pos, T.activity, pc) : 0;
    return phase_score<T, W>(pos, pc, pawns.files, pawns.score, activity);
}

// The evaluation of a tapered set, White's view: the middlegame half (T,
// the middlegame weights WM) and the endgame half (TE, the endgame weights
// WE) blended by the material on the board. The pawnless endings that
// cannot be won score as the endgame phase scores them.
template <const OrthodoxTables& T, const OrthodoxTables& TE, const PhaseWeights& WM, const PhaseWeights& WE,
          bool Cached>
int tapered_score(Position& pos, int tag) {
    const PieceCounts pc = piece_counts(pos);
    if (pc.pawns == 0 && drawn_ending(pc))
        return TE.endgame_king[WHITE][pos.white_king_square] - TE.endgame_king[BLACK][pos.black_king_square];
    const SquareSet pawn_sets[2] = {pos.piece_sets[WhitePawn], pos.piece_sets[BlackPawn]};
    const PawnEntry pawns = pawn_structure<T, WM, TE, WE, true, Cached>(pawn_sets, tag);
    const Tapered activity = T.activity.on ? activity_halves(pos, T.activity) : Tapered{};
    const int mg = phase_score<T, WM>(pos, pc, pawns.files, pawns.score, activity.mg);
    const int eg = phase_score<TE, WE>(pos, pc, pawns.files, pawns.endgame_score, activity.eg);
    const int phase = material_phase(pc);
    return (mg * phase + eg * (FULL - phase)) / FULL;
}

// The pawn cache's tag of a phase under a weight set (0 marks an empty entry).
constexpr int pawn_tag(int phase, WeightSet set) { return 1 + phase + 3 * static_cast<int>(set); }

template <const OrthodoxTables& T, const PhaseWeights& W>
int evaluate_phase(Position& pos, int tag) {
    // The pawn entry starts loading while the cache is probed.
    prefetch_line(reinterpret_cast<const char*>(
        &pawn_entries[pawn_slot(pos.piece_sets[WhitePawn], pos.piece_sets[BlackPawn])]));
    int score;
    if (!eval_cache_probe(pos, &score)) {
        score = orthodox_score<T, W, true>(pos, tag);
        eval_cache_store(pos, score);
    }
    return side_to_move_view(pos, score);
}

// The tuned set, whatever the phase at the root when it is tapered.
int evaluate_tuned(Position& pos) {
    prefetch_line(reinterpret_cast<const char*>(
        &pawn_entries[pawn_slot(pos.piece_sets[WhitePawn], pos.piece_sets[BlackPawn])]));
    int score;
    if (!eval_cache_probe(pos, &score)) {
        score = tapered_score<tuned_tables, tuned_endgame_tables, tuned_middlegame, tuned_endgame, true>(
            pos, pawn_tag(Middlegame, WeightSet::Tuned));
        eval_cache_store(pos, score);
    }
    return side_to_move_view(pos, score);
}

}  // namespace

int evaluate_opening(Position& pos) {
    if (weight_set == WeightSet::Tuned) {
        if constexpr (tuned_tapered) return evaluate_tuned(pos);
        return evaluate_phase<tuned_tables, tuned_opening>(pos, pawn_tag(Opening, WeightSet::Tuned));
    }
    return evaluate_phase<classic_tables, classic_opening>(pos, pawn_tag(Opening, WeightSet::Classic));
}
int evaluate_middlegame(Position& pos) {
    if (weight_set == WeightSet::Tuned) {
        if constexpr (tuned_tapered) return evaluate_tuned(pos);
        return evaluate_phase<tuned_tables, tuned_middlegame>(pos, pawn_tag(Middlegame, WeightSet::Tuned));
    }
    return evaluate_phase<classic_tables, classic_middlegame>(pos, pawn_tag(Middlegame, WeightSet::Classic));
}
int evaluate_endgame(Position& pos) {
    if (weight_set == WeightSet::Tuned) {
        if constexpr (tuned_tapered) return evaluate_tuned(pos);
        return evaluate_phase<tuned_tables, tuned_endgame>(pos, pawn_tag(Endgame, WeightSet::Tuned));
    }
    return evaluate_phase<classic_tables, classic_endgame>(pos, pawn_tag(Endgame, WeightSet::Classic));
}

void set_trial_orthodox(const OrthodoxWeights& w) {
    trial_tables = orthodox_tables(w);
    trial_endgame_tables = orthodox_tables(endgame_half(w));
    trial_opening = w.opening;
    trial_middlegame = w.middlegame;
    trial_endgame = w.endgame;
    trial_tapered = w.endgame_values.on;
}

int trial_orthodox_score(Position& pos, int phase) {
    if (trial_tapered)
        return tapered_score<trial_tables, trial_endgame_tables, trial_middlegame, trial_endgame, false>(pos, 0);
    if (phase == Opening) return orthodox_score<trial_tables, trial_opening, false>(pos, 0);
    if (phase == Endgame) return orthodox_score<trial_tables, trial_endgame, false>(pos, 0);
    return orthodox_score<trial_tables, trial_middlegame, false>(pos, 0);
}
