#include "search/ordering.h"

#include <array>
#include <climits>
#include <cstring>
#include <utility>

#include "board/position.h"
#include "search/exchange.h"
#include "search/search.h"
#include "search/style.h"

namespace {

constexpr int CAPTURE_BASE = 50000;
constexpr int PV_BONUS = 1000000;
constexpr int KILLER_BONUS[KILLER_SLOTS] = {10000, 5000, 2500};

using PieceTable = std::array<int, PIECE_CODES>;

// Indexed by piece code: pawn, knight, king, rook, queen, bishop, each
// colour alike; OffBoard and Empty are worth nothing.
constexpr PieceTable make_table(int pawn, int knight, int king, int rook, int queen, int bishop) {
    return {0, pawn, pawn, knight, knight, king, king, rook, rook, queen, queen, bishop, bishop, 0};
}

constexpr PieceTable normal_victim = make_table(100, 310, 50000, 500, 900, 325);
constexpr PieceTable normal_attacker = make_table(1, 2, 6, 4, 5, 3);
// In suicide the king is an ordinary piece and the queen a cheap one.
constexpr PieceTable suicide_victim = make_table(50, 250, 1000, 250, 150, 200);
constexpr PieceTable suicide_attacker = make_table(1, 4, 5, 4, 2, 3);
constexpr PieceTable other_victim = make_table(100, 210, 50000, 250, 450, 230);
constexpr PieceTable other_attacker = make_table(1, 2, 6, 4, 5, 3);

bool same_killer(const Move& a, const Move& b) {
    return a.from == b.from && a.to == b.to && a.promoted == b.promoted;
}

// Large history counts must not overflow the score and turn it negative.
int clamp_score(long long s) { return s > INT_MAX ? INT_MAX : static_cast<int>(s); }

// The capture tables of the variant being played.
const PieceTable& victim_table() {
    return variant == Normal ? normal_victim : variant == Suicide ? suicide_victim : other_victim;
}
const PieceTable& attacker_table() {
    return variant == Normal ? normal_attacker : variant == Suicide ? suicide_attacker : other_attacker;
}

// A killer matches a move by squares and promotion: the move's word with the
// other fields masked off, so that a move is compared with a slot at once.
const uint64_t KILLER_FIELDS = [] {
    Move m{};
    m.from = -1;
    m.to = -1;
    m.promoted = -1;
    uint64_t word;
    std::memcpy(&word, &m, sizeof word);
    return word;
}();
uint64_t killer_code(const Move& m) {
    uint64_t word;
    std::memcpy(&word, &m, sizeof word);
    return word & KILLER_FIELDS;
}

// Victim value minus attacker rank plus CAPTURE_BASE; 0 for a non-capture.
int capture_term(const Position& pos, const PieceTable& victim, const PieceTable& attacker, const Move& m) {
    return m.captured == Empty ? 0 : victim[m.captured] - attacker[pos.board[m.from]] + CAPTURE_BASE;
}

// What the scores of one list depend on, looked up once for all its moves:
// the variant's capture tables, the history shift of the iteration and the
// killers of the ply.
struct ListTerms {
    ListTerms(const Position& p, const SearchContext& c) : pos(p), ctx(c) {}
    const Position& pos;
    const SearchContext& ctx;
    const PieceTable& victim = victim_table();
    const PieceTable& attacker = attacker_table();
    // The history weight shrinks as iterations deepen; from depth 32 on the
    // shift would reach the counter's width, and the term is simply 0.
    bool with_history = ctx.iteration_depth >= 0 && ctx.iteration_depth < 32;
    int shift = with_history ? ctx.iteration_depth : 0;
    uint64_t killer[KILLER_SLOTS] = {killer_code(ctx.stack[pos.ply].killers[0].move),
                                     killer_code(ctx.stack[pos.ply].killers[1].move),
                                     killer_code(ctx.stack[pos.ply].killers[2].move)};

    int capture(const Move& m) const {
        return capture_term(pos, victim, attacker, m);
    }
    int history_term(const Move& m) const {
        return with_history ? static_cast<int>(ctx.history[m.from][m.to] >> shift) : 0;
    }
    int killer_bonus(const Move& m) const {
        const uint64_t code = killer_code(m);
        for (int k = 0; k < KILLER_SLOTS; ++k)
            if (code == killer[k]) return KILLER_BONUS[k];
        return 0;
    }
};

// The strong style's scores: the table or PV move, then captures that do
// not lose material and queen promotions by victim and attacker, killers,
// the counter move, quiet moves by history, and last the captures and drops
// that lose material. Every score is positive.
constexpr int STRONG_KILLER_BONUS[KILLER_SLOTS] = {20000, 15000, 10000};
constexpr int STRONG_QUIET_BASE = 100000;
constexpr int STRONG_BAD_CAPTURE_BASE = 50000;
constexpr int STRONG_BAD_DROP_BASE = 20000;

struct StrongTerms {
    StrongTerms(Position& p, const SearchContext& c) : pos(p), ctx(c) {}
    Position& pos;
    const SearchContext& ctx;
    const PieceTable& victim = victim_table();
    const PieceTable& attacker = attacker_table();
    uint64_t killer[KILLER_SLOTS] = {killer_code(ctx.stack[pos.ply].killers[0].move),
                                     killer_code(ctx.stack[pos.ply].killers[1].move),
                                     killer_code(ctx.stack[pos.ply].killers[2].move)};
    uint64_t counter = killer_code(counter_move_at(pos, ctx, pos.ply));
    bool has_counter = !is_null_move(counter_move_at(pos, ctx, pos.ply));
    bool exchange = style().search.exchange_ordering && !static_losing_game();
    DeferredExchanges* deferred = nullptr;

    int score(const Move& m, int i) const {
        if (m.captured != Empty || (m.promoted == WhiteQueen && m.from != 0) ||
            (m.promoted == BlackQueen && m.from != 0)) {
            const int mvv = victim[m.captured] * 8 - attacker[pos.board[m.from]];
            if (m.captured == Empty || !exchange) return STRONG_CAPTURE_BAND + mvv;
            if (deferred && m.promoted == 0) {
                deferred->defer(i);
                return STRONG_CAPTURE_BAND + mvv;
            }
            if (exchange_at_least(pos, m, 0)) return STRONG_CAPTURE_BAND + mvv;
            return STRONG_BAD_CAPTURE_BASE + mvv;
        }
        const uint64_t code = killer_code(m);
        for (int k = 0; k < KILLER_SLOTS; ++k)
            if (code == killer[k]) return STRONG_KILLER_BAND + STRONG_KILLER_BONUS[k];
        if (has_counter && code == counter) return STRONG_KILLER_BAND;
        const int h = ctx.piece_history[moving_piece(m, pos.board)][m.to];
        // A drop onto a square where the opponent wins the piece comes last.
        if (m.from == 0 && exchange && !exchange_at_least(pos, m, 0))
            return STRONG_BAD_DROP_BASE + h / 2 + HISTORY_LIMIT / 2;
        return STRONG_QUIET_BASE + h;
    }
};

void order_moves_strong(Position& pos, SearchContext& c, const MoveList moves, int* scores, int count, int hash_index,
                        DeferredExchanges* deferred) {
    StrongTerms terms(pos, c);
    terms.deferred = deferred;
    if (c.follow_pv) {
        c.follow_pv = 0;
        const Move& pv_move = c.pv_table[1][pos.ply];
        for (int i = 0; i < count; ++i) {
            if (same_killer(moves[i], pv_move)) {
                c.follow_pv = 1;
                scores[i] = PV_BONUS + 1;
            } else if (i == hash_index) {
                scores[i] = PV_BONUS;
            } else {
                scores[i] = terms.score(moves[i], i);
            }
        }
        return;
    }
    for (int i = 0; i < count; ++i) scores[i] = i == hash_index ? PV_BONUS : terms.score(moves[i], i);
}

void add_piece_history(Position& pos, SearchContext& c, const Move& m, int bonus) {
    int& h = c.piece_history[moving_piece(m, pos.board)][m.to];
    const int magnitude = bonus < 0 ? -bonus : bonus;
    h += bonus - h * magnitude / HISTORY_LIMIT;
}

}  // namespace

int capture_score(const Position& pos, const Move& move) {
    return capture_term(pos, victim_table(), attacker_table(), move);
}

Move counter_move_at(Position& pos, const SearchContext& c, int at_ply) {
    if (at_ply < 2) return null_move;
    const Move& previous = c.stack[at_ply].move;
    if (previous.to == 0) return null_move;
    return c.counter_moves[pos.board[previous.to]][previous.to];
}

void reward_quiet_cutoff(Position& pos, SearchContext& c, const Move& move, int depth, const Move* tried,
                         int tried_count) {
    const int bonus = depth * depth > 400 ? 400 * 16 : depth * depth * 16;
    add_piece_history(pos, c, move, bonus);
    for (int k = 0; k < tried_count; ++k) add_piece_history(pos, c, tried[k], -bonus);
    if (pos.ply >= 2 && c.stack[pos.ply].move.to != 0) {
        const Move& previous = c.stack[pos.ply].move;
        c.counter_moves[pos.board[previous.to]][previous.to] = move;
    }
}

int settle_deferred_exchange(Position& pos, const Move& move, int score) {
    return exchange_at_least(pos, move, 0) ? score : score - (STRONG_CAPTURE_BAND - STRONG_BAD_CAPTURE_BASE);
}

void order_moves(Position& pos, SearchContext& c, const MoveList moves, int* scores, int count, int hash_index,
                 DeferredExchanges* deferred) {
    if ((style().search.history_ordering && (variant == Normal || variant == Crazyhouse || variant == Bughouse)) ||
        (static_losing_game() && style().losing.late_move_reductions)) {
        order_moves_strong(pos, c, moves, scores, count, hash_index, deferred);
        return;
    }
    const ListTerms terms(pos, c);
    if (c.follow_pv) {
        c.follow_pv = 0;
        const Move& pv_move = c.pv_table[1][pos.ply];
        for (int i = 0; i < count; ++i) {
            long long s = terms.capture(moves[i]);
            if (same_killer(moves[i], pv_move)) {
                c.follow_pv = 1;
                s += PV_BONUS;
            } else if (hash_index >= 0 && i == hash_index) {
                s += PV_BONUS;
            } else {
                s += terms.history_term(moves[i]) + terms.killer_bonus(moves[i]);
            }
            scores[i] = clamp_score(s);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const Move& m = moves[i];
        long long s = terms.capture(m) + static_cast<long long>(terms.history_term(m)) + terms.killer_bonus(m);
        if (i == hash_index) s += PV_BONUS;
        scores[i] = clamp_score(s);
    }
}

void update_killers(SearchContext& c, int at_ply, const Move& move) {
    KillerSlot* slots = c.stack[at_ply].killers;
    if (same_killer(slots[0].move, move)) {
        slots[0].count += 1;
    } else if (same_killer(slots[1].move, move)) {
        slots[1].count += 1;
        if (slots[1].count > slots[0].count) std::swap(slots[0], slots[1]);
    } else if (same_killer(slots[2].move, move)) {
        slots[2].count += 1;
        if (slots[2].count > slots[1].count) std::swap(slots[1], slots[2]);
    } else {
        slots[2].move = move;
        slots[2].count = 1;
    }
}

void add_history(SearchContext& c, const Move& move, int depth) {
    c.history[move.from][move.to] += static_cast<uint32_t>(depth * depth);
}
