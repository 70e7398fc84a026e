#include "eval/crazyhouse.h"

#include <array>
#include <cstring>

#include "board/attacks.h"
#include "board/position.h"
#include "board/types.h"
#include "eval/cache.h"
#include "eval/square_tables.h"
#include "eval/tropism.h"
#include "eval/tuning.h"
#include "eval/weights.h"
#include "eval/weights_classic.h"
#include "eval/weights_tuned.h"

namespace {

constexpr int WHITE = 0;
constexpr int BLACK = 1;

// A weight set as the evaluation reads it: square tables by piece code, each
// read at the piece's own square, material by piece code, and the king-safety
// tables.
struct CrazyhouseTables {
    std::array<MailboxTable, PIECE_CODES> square_value;
    std::array<int, PIECE_CODES> board_material;
    // The set's hand value less the default one, signed as hand_value, for
    // each piece in hand; all 0 when hand_terms is off.
    std::array<int, PIECE_CODES> hand_extra;
    bool hand_terms;
    int uncastled;
    int blocked_centre;
    const int (*king_attack)[9];
    const uint8_t (*tropism)[BOARD_CELLS][BOARD_CELLS];
    DropThreatWeights drop;
};

struct TropismTables {
    uint8_t entry[TROPISM_KINDS][BOARD_CELLS][BOARD_CELLS];
};

// The tropism entry for each pair of squares, low 8 bits, as
// build_tropism_tables derives the configurable one.
constexpr TropismTables tropism_tables(const int (&distance)[TROPISM_KINDS][9]) {
    TropismTables t{};
    for (int a = 0; a < BOARD_CELLS; ++a)
        for (int b = 0; b < BOARD_CELLS; ++b) {
            const int df = file_of[a] > file_of[b] ? file_of[a] - file_of[b] : file_of[b] - file_of[a];
            const int dr = rank_of[a] > rank_of[b] ? rank_of[a] - rank_of[b] : rank_of[b] - rank_of[a];
            const int d = df > dr ? df : dr;
            for (int k = 0; k < TROPISM_KINDS; ++k) t.entry[k][a][b] = static_cast<uint8_t>(distance[k][d] & 0xff);
        }
    return t;
}

constexpr CrazyhouseTables crazyhouse_tables(const CrazyhouseWeights& w, bool hand_terms,
                                             const int (*king_attack)[9],
                                             const uint8_t (*tropism)[BOARD_CELLS][BOARD_CELLS]) {
    CrazyhouseTables t{};
    t.square_value[WhitePawn] = white_view(w.pawn);
    t.square_value[BlackPawn] = black_view(w.pawn);
    t.square_value[WhiteKnight] = white_view(w.white_knight);
    t.square_value[BlackKnight] = white_view(w.black_knight);
    t.square_value[WhiteKing] = white_view(w.king);
    t.square_value[BlackKing] = black_view(w.king);
    t.square_value[WhiteRook] = white_view(w.rook);
    t.square_value[BlackRook] = black_view(w.rook);
    t.square_value[WhiteQueen] = white_view(w.queen);
    t.square_value[BlackQueen] = black_view(w.queen);
    t.square_value[WhiteBishop] = white_view(w.bishop);
    t.square_value[BlackBishop] = black_view(w.bishop);
    const int kinds[2][HAND_KINDS] = {{WhitePawn, WhiteKnight, WhiteBishop, WhiteRook, WhiteQueen},
                                      {BlackPawn, BlackKnight, BlackBishop, BlackRook, BlackQueen}};
    for (int k = 0; k < HAND_KINDS; ++k)
        for (int c = 0; c < 2; ++c) {
            const int p = kinds[c][k];
            t.board_material[p] = w.material[k];
            const int extra = hand_terms ? w.hand[k] - hand_value_default[kinds[0][k]] : 0;
            t.hand_extra[p] = c == 0 ? extra : -extra;
        }
    t.hand_terms = hand_terms;
    t.uncastled = w.uncastled;
    t.blocked_centre = w.blocked_centre;
    t.king_attack = king_attack;
    t.tropism = tropism;
    t.drop = w.drop_threats;
    return t;
}

// The classic set reads the king-safety tables torva.rc may configure; the
// tuned set has its own.
constexpr CrazyhouseTables classic_tables =
    crazyhouse_tables(CLASSIC_WEIGHTS.crazyhouse, false, king_attack_table, tropism_table);
// Built when the program starts: too many steps for every compiler to
// evaluate at compile time.
const TropismTables tuned_tropism = tropism_tables(TUNED_WEIGHTS.crazyhouse.tropism);
constexpr CrazyhouseTables tuned_tables = crazyhouse_tables(
    TUNED_WEIGHTS.crazyhouse, true, TUNED_WEIGHTS.crazyhouse.king_attack,
    tuned_tropism.entry);
// The tuner's set, changed at run time (eval/tuning.h).
int trial_king_attack[15][9];
TropismTables trial_tropism;
CrazyhouseTables trial_tables;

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
template <const CrazyhouseTables& T>
int side_pieces_term(Position& pos, const int (&codes)[5], int s, int enemy_king) {
    int score = 0;
    for (int p : codes) {
        const auto& squares = T.square_value[p];
        // Distances are symmetric: the king's row holds every square's entry
        // in a few cache lines.
        const auto& tropism = T.tropism[tropism_kind[p]][enemy_king];
        for (SquareSet b = pos.piece_sets[p]; b; b &= b - 1) {
            const int sq = square_of_bit[lowest_bit(b)];
            score += T.board_material[p] + shifted(squares[sq], s) + shifted(tropism[sq], s);
        }
    }
    return score;
}

template <const CrazyhouseTables& T>
int pieces_term(Position& pos, const int shift[2]) {
    static constexpr int white_codes[5] = {WhitePawn, WhiteKnight, WhiteRook, WhiteQueen, WhiteBishop};
    static constexpr int black_codes[5] = {BlackPawn, BlackKnight, BlackRook, BlackQueen, BlackBishop};
    return side_pieces_term<T>(pos, white_codes, shift[WHITE], pos.black_king_square) -
           side_pieces_term<T>(pos, black_codes, shift[BLACK], pos.white_king_square);
}

int attacked_king_neighbours(Position& pos, int king_square, int by_white) {
    if (!on_board(king_square)) return 0;
    int count = 0;
    for (SquareSet hit = attacked_among(pos, king_reach[king_square], by_white); hit; hit &= hit - 1)
        ++count;
    return count;
}

// The more the opponent holds in hand, the more each attacked square next to
// the king is worth to him: it is a square to drop on.
template <const CrazyhouseTables& T>
int king_danger(Position& pos, int king_square, int by_white, int opponent_hand) {
    int row = opponent_hand / 100;
    if (row < 0) row = 0;
    if (row > 14) row = 14;
    return T.king_attack[row][attacked_king_neighbours(pos, king_square, by_white)];
}

template <const CrazyhouseTables& T>
int blocked_centre_term(Position& pos) {
    int score = 0;
    for (int sq : {D1 + 12, E1 + 12})
        if (pos.moved_count[sq] == 0 && pos.board[sq + 12] != Empty) score -= T.blocked_centre;
    for (int sq : {D8 - 12, E8 - 12})
        if (pos.moved_count[sq] == 0 && pos.board[sq - 12] != Empty) score += T.blocked_centre;
    return score;
}

// The empty squares a slider on sq reaches along D.
template <int D>
SquareSet empty_line(int sq, SquareSet occupied) {
    const int blocker = first_occupied<D>(sq, occupied);
    return (blocker ? line_rays[D][sq] & ~line_rays[D][blocker] : line_rays[D][sq]) & ~occupied;
}

int count_of(SquareSet s) { return __builtin_popcountll(s); }
int at_most_two(SquareSet s) { return s == 0 ? 0 : (s & (s - 1)) == 0 ? 1 : 2; }

// The danger to the king of side `white` from the opponent's next drops
// (DropThreatWeights), as a penalty to that side. Read fresh at every
// evaluation: it depends on the hands, which the cached part does not see.
int drop_danger(const Position& pos, const DropThreatWeights& w, int white) {
    const int king = white ? pos.white_king_square : pos.black_king_square;
    if (!on_board(king)) return 0;
    const int* hand = pos.holdings[white ? 1 : 0];
    const int pawns = hand[white ? BlackPawn : WhitePawn];
    const int knights = hand[white ? BlackKnight : WhiteKnight];
    const int bishops = hand[white ? BlackBishop : WhiteBishop];
    const int rooks = hand[white ? BlackRook : WhiteRook];
    const int queens = hand[white ? BlackQueen : WhiteQueen];
    if (pawns + knights + bishops + rooks + queens == 0) return 0;
    const SquareSet occupied = pos.colour_squares[0] | pos.colour_squares[1];
    const SquareSet zone = king_reach[king];
    const SquareSet knight_checks = knight_reach[king] & ~occupied;
    const SquareSet diagonal = empty_line<NorthEast>(king, occupied) | empty_line<SouthWest>(king, occupied) |
                               empty_line<NorthWest>(king, occupied) | empty_line<SouthEast>(king, occupied);
    const SquareSet straight = empty_line<North>(king, occupied) | empty_line<South>(king, occupied) |
                               empty_line<East>(king, occupied) | empty_line<West>(king, occupied);
    // An enemy pawn checks from the two squares diagonally ahead of the king.
    const int ahead = white ? 12 : -12;
    SquareSet pawn_checks = (square_bit[king + ahead - 1] | square_bit[king + ahead + 1]) & ~occupied;
    if (rank_of[king] == (white ? 7 : 2)) pawn_checks = 0;  // no pawn on the last rank
    const SquareSet guarded = guarded_among(pos, zone | knight_checks | diagonal | straight, white);
    const SquareSet attacked = attacked_among(pos, zone, !white);
    // Next to the king a dropped piece lives only where the opponent guards it.
    const SquareSet safe = ~guarded & (~zone | attacked);
    int units = 0;
    if (pawns) units += w.check[HandPawn] * at_most_two(pawn_checks & safe);
    if (knights) units += w.check[HandKnight] * at_most_two(knight_checks & safe);
    if (bishops) units += w.check[HandBishop] * at_most_two(diagonal & safe);
    if (rooks) units += w.check[HandRook] * at_most_two(straight & safe);
    if (queens) units += w.check[HandQueen] * at_most_two((diagonal | straight) & safe);
    const SquareSet holes = zone & ~occupied & ~guarded;
    units += w.hole * count_of(holes) + w.attacked_hole * count_of(holes & attacked);
    if (rank_of[king] == (white ? 1 : 8) || rank_of[king] == (white ? 2 : 7)) {
        const int pawn = white ? WhitePawn : BlackPawn;
        for (int step : {ahead - 1, ahead, ahead + 1})
            if (on_board(king + step) && pos.board[king + step] != pawn) units += w.shield;
    }
    const int penalty = units * units * w.scale / 256;
    return penalty < w.limit ? penalty : w.limit;
}

template <const CrazyhouseTables& T>
int drop_term(const Position& pos) {
    if (T.drop.scale == 0) return 0;
    return drop_danger(pos, T.drop, 0) - drop_danger(pos, T.drop, 1);
}

// White's view, without the hand totals: those are always added fresh, as
// the cached part may come from another hand.
template <const CrazyhouseTables& T>
int board_score(Position& pos) {
    int shift[2] = {hand_shift(pos.white_hand_value), hand_shift(-pos.black_hand_value)};
    int score = pieces_term<T>(pos, shift);
    // A king's placement matters as much as the opponent can drop.
    score += shifted(T.square_value[WhiteKing][pos.white_king_square], shift[BLACK]);
    score -= shifted(T.square_value[BlackKing][pos.black_king_square], shift[WHITE]);
    if (!pos.white_castled && pos.moved_count[E1] != 0) score -= T.uncastled;
    if (!pos.black_castled && pos.moved_count[E8] != 0) score += T.uncastled;
    score += blocked_centre_term<T>(pos);
    score -= king_danger<T>(pos, pos.white_king_square, 0, -pos.black_hand_value);
    score += king_danger<T>(pos, pos.black_king_square, 1, pos.white_hand_value);
    return score;
}

// The tuned set's hand values, beside the hand totals kept with the moves.
template <const CrazyhouseTables& T>
int hand_term(Position& pos) {
    if (!T.hand_terms) return 0;
    int score = 0;
    for (int p = WhitePawn; p <= BlackBishop; ++p)
        score += (pos.holdings[0][p] + pos.holdings[1][p]) * T.hand_extra[p];
    return score;
}

template <const CrazyhouseTables& T>
int evaluate_with(Position& pos) {
    int score;
    if (!eval_cache_probe(pos, &score)) {
        score = board_score<T>(pos);
        eval_cache_store(pos, score);
    }
    return side_to_move_view(pos, score + pos.white_hand_value + pos.black_hand_value + hand_term<T>(pos) +
                                      drop_term<T>(pos));
}

}  // namespace

int evaluate_crazyhouse(Position& pos) {
    if (weight_set == WeightSet::Tuned) return evaluate_with<tuned_tables>(pos);
    return evaluate_with<classic_tables>(pos);
}

void set_trial_crazyhouse(const CrazyhouseWeights& w) {
    std::memcpy(trial_king_attack, w.king_attack, sizeof trial_king_attack);
    trial_tropism = tropism_tables(w.tropism);
    trial_tables = crazyhouse_tables(w, true, trial_king_attack, trial_tropism.entry);
}

int trial_crazyhouse_score(Position& pos) {
    return board_score<trial_tables>(pos) + pos.white_hand_value + pos.black_hand_value + hand_term<trial_tables>(pos) +
           drop_term<trial_tables>(pos);
}
