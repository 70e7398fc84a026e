// Move ordering: principal variation, hash move, captures by victim and
// attacker, killers and history; the picking loop all three searches share.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/context.h"

// The killers, history, counter moves and the principal-variation flag are
// the search context's (search/context.h).

// Fills scores[0..count-1] for the freshly generated list of the current
// position; hash_index is the list index of the table move or -1.
void order_moves(Position& pos, SearchContext& c, const MoveList moves, int* scores, int count, int hash_index);

// The next move to play: the highest score not yet taken, the earliest on
// ties, marked as taken. -1 when every move was taken.
inline int pick_next_move(int* scores, int count) {
    int best = -1;
    int best_score = -1;
    for (int i = 0; i < count; ++i) {
        if (scores[i] > best_score) {
            best_score = scores[i];
            best = i;
        }
    }
    if (best >= 0) scores[best] = -1;
    return best;
}
// The same, also giving the picked move's score.
inline int pick_next_move(int* scores, int count, int* picked_score) {
    int best = -1;
    int best_score = -1;
    for (int i = 0; i < count; ++i) {
        if (scores[i] > best_score) {
            best_score = scores[i];
            best = i;
        }
    }
    if (best >= 0) scores[best] = -1;
    *picked_score = best_score;
    return best;
}

// The moves of one node in picking order, as pick_next_move would give them
// one by one. The first picks select (a cutoff usually comes early); once a
// node goes on, the rest are sorted once by score and list index, which is
// the same order without a pass over the whole list per move.
class MovePicker {
public:
    MovePicker(int* scores, int count) : scores_(scores), count_(count) {}

    int next() {
        if (picks_ < SELECTED_PICKS) {
            ++picks_;
            return pick_next_move(scores_, count_);
        }
        if (picks_ == SELECTED_PICKS) {
            ++picks_;
            sort_rest();
        }
        return taken_ < sorted_ ? static_cast<int>(INDEX_MASK - (keys_[taken_++] & INDEX_MASK)) : -1;
    }

private:
    static constexpr int SELECTED_PICKS = 2;
    static constexpr uint64_t INDEX_MASK = 0xffff;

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
// The table's move, and the principal variation's, score at or above this.
inline constexpr int PV_SCORE = 1000000;
