// Move ordering: principal variation, hash move, captures by victim and
// attacker, killers and history; the picking loop all three searches share.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/context.h"

// The killers, history, counter moves and the principal-variation flag are
// the search context's (search/context.h).

// Captures whose exchange the strong ordering has not worked out yet. It
// scores such a capture as one that does not lose and leaves the exchange
// for the capture's turn: most nodes cut off before then. A set bit: move
// i's score still assumes its exchange does not lose. Captures that promote
// are always worked out at once.
struct DeferredExchanges {
    uint64_t bits[MAX_MOVES / 64] = {};

    void defer(int i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }
    // True (and forgotten) when move i was deferred.
    bool take(int i) {
        const uint64_t bit = uint64_t{1} << (i & 63);
        if ((bits[i >> 6] & bit) == 0) return false;
        bits[i >> 6] &= ~bit;
        return true;
    }
};

// Fills scores[0..count-1] for the freshly generated list of the current
// position; hash_index is the list index of the table move or -1. Given a
// set, the strong ordering defers the exchanges of captures into it.
void order_moves(Position& pos, SearchContext& c, const MoveList moves, int* scores, int count, int hash_index,
                 DeferredExchanges* deferred = nullptr);

// The score of a deferred capture once its exchange is known: as it was, or
// lowered among the captures that lose material.
int settle_deferred_exchange(Position& pos, const Move& move, int score);

// The next move to play: the highest score not yet taken, the earliest on
// ties, marked as taken. -1 when every move was taken.
// The index of the highest score not yet taken (-1), the earliest on
// ties; -1 when every move was taken.
inline int highest_untaken(const int* scores, int count) {
    int best = -1;
    int best_score = -1;
    for (int i = 0; i < count; ++i) {
        if (scores[i] > best_score) {
            best_score = scores[i];
            best = i;
        }
    }
    return best;
}

inline int pick_next_move(int* scores, int count) {
    const int best = highest_untaken(scores, count);
    if (best >= 0) scores[best] = -1;
    return best;
}

// The moves of one node in picking order, as pick_next_move would give them
// one by one. The first picks select (a cutoff usually comes early); once a
// node goes on, the rest are sorted once by score and list index, which is
// the same order without a pass over the whole list per move. Given the
// ordering's deferred exchanges, a deferred capture's exchange is worked
// out when it would be picked (and every one left before the sort): a
// capture that loses goes back among its peers, so the order is the one the
// settled scores give.
class MovePicker {
public:
    MovePicker(int* scores, int count) : scores_(scores), count_(count) {}
    MovePicker(int* scores, int count, Position& pos, const Move* moves, DeferredExchanges& deferred)
        : scores_(scores), count_(count), pos_(&pos), moves_(moves), deferred_(&deferred) {}

    int next() {
        if (picks_ < SELECTED_PICKS) {
            ++picks_;
            return deferred_ ? select_settled() : pick_next_move(scores_, count_);
        }
        if (picks_ == SELECTED_PICKS) {
            ++picks_;
            if (deferred_) settle_all();
            sort_rest();
        }
        return taken_ < sorted_ ? static_cast<int>(INDEX_MASK - (keys_[taken_++] & INDEX_MASK)) : -1;
    }

private:
    static constexpr int SELECTED_PICKS = 2;
    static constexpr uint64_t INDEX_MASK = 0xffff;

    // Scores only fall when settled, so the best settled score is found by
    // settling the best until it stands.
    int select_settled() {
        for (;;) {
            const int best = highest_untaken(scores_, count_);
            if (best < 0) return -1;
            const int best_score = scores_[best];
            if (deferred_->take(best)) {
                const int settled = settle_deferred_exchange(*pos_, moves_[best], best_score);
                if (settled != best_score) {
                    scores_[best] = settled;
                    continue;
                }
            }
            scores_[best] = -1;
            return best;
        }
    }

    void settle_all() {
        for (int i = 0; i < count_; ++i)
            if (scores_[i] >= 0 && deferred_->take(i)) scores_[i] = settle_deferred_exchange(*pos_, moves_[i], scores_[i]);
    }

    // A higher score first, then the lower index: one key compares both.
    void sort_rest() {
        for (int i = 0; i < count_; ++i) {
            if (scores_[i] < 0) continue;
            const uint64_t key = static_cast<uint64_t>(scores_[i]) << 16 | (INDEX_MASK - static_cast<uint64_t>(i));
            int k = sorted_;
            while (k > 0 && keys_[k - 1] < key) {
                keys_[k] = keys_[k - 1];
                --k;
            }
            keys_[k] = key;
            ++sorted_;
        }
    }

    int* scores_;
    int count_;
    Position* pos_ = nullptr;
    const Move* moves_ = nullptr;
    DeferredExchanges* deferred_ = nullptr;
    int picks_ = 0;
    int sorted_ = 0;
    int taken_ = 0;
    uint64_t keys_[MAX_MOVES];
};

// A quiet cutoff move (or an improving root move) becomes or strengthens a
// killer of its ply.
void update_killers(SearchContext& c, int at_ply, const Move& move);
// A cutoff (or improving root move) at remaining depth d earns d*d.
void add_history(SearchContext& c, const Move& move, int depth);

// Victim value minus attacker rank plus 50000; 0 for a non-capture.
int capture_score(const Position& pos, const Move& move);

// ---- The strong style's ordering ---------------------------------------------
// History by moving piece (a drop: the dropped piece) and target square,
// kept within +-HISTORY_LIMIT; the counter move answers the opponent's move
// by its piece and target square. Per search context.
inline constexpr int HISTORY_LIMIT = 16384;

// The piece a move moves (a drop: the dropped piece), before it is made.
inline int moving_piece(const Move& m, const int* on_board) {
    return m.from == 0 ? m.promoted : on_board[m.from];
}
// A quiet move that cut off at depth earns a bonus; the quiet moves tried
// before it at the node (tried[0..tried_count-1]) lose as much.
void reward_quiet_cutoff(Position& pos, SearchContext& c, const Move& move, int depth, const Move* tried,
                         int tried_count);
// The counter move to the move that entered the node at ply (null_move
// for none).
Move counter_move_at(Position& pos, const SearchContext& c, int at_ply);
// The ordering score band of a quiet move that is a killer or the counter
// move: at or above it, a move is one of those.
inline constexpr int STRONG_KILLER_BAND = 290000;
// Good captures and promotions score at or above this.
inline constexpr int STRONG_CAPTURE_BAND = 400000;
