#include "search/quiesce.h"

#include <cstdlib>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/probes.h"
#include "eval/evaluate.h"
#include "eval/suicide.h"
#include "search/exchange.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/style.h"

namespace {

// The capture table: true when its entry answers for the node; otherwise it
// may narrow the window and gives the move to try first.
bool probe_capture_table(Position& pos, SearchStats& stats, int* alpha, int* beta, int* best_index, int* score) {
    int table_move = NO_MOVE_INDEX;
    switch (probe_quiesce(pos, stats, score, &table_move)) {
    case HashUpper:
        if (*score <= *alpha) return true;
        if (*score < *beta) *beta = *score;
        *best_index = table_move;
        return false;
    case HashLower:
        if (*score >= *beta) return true;
        if (*score > *alpha) *alpha = *score;
        *best_index = table_move;
        return false;
    case HashExact:
        return true;
    default:
        *best_index = -1;
        return false;
    }
}

// A capture whose gain cannot lift the score to alpha is not searched.
bool delta_pruned(const Move& move, int delta, int capture_factor) {
    const int gain = std::abs(piece_value[move.captured] * capture_factor);
    return gain < delta && move.promoted == 0;
}

}  // namespace

int quiesce(Position& pos, SearchContext& c, int alpha, int beta, int qdepth) {
    c.pv_length[pos.ply] = pos.ply;
    if (pos.ply > c.stats.deepest_ply) c.stats.deepest_ply = pos.ply;
    // The depth limit, and the end of the per-ply tables, take back the
    // count the caller made for this node.
    if (qdepth <= 0 || pos.ply > LAST_EXPANDING_PLY) {
        c.stats.qnodes -= 1;
        return evaluate(pos);
    }
    if (search_stops_here(c)) return 0;

    const int alpha_at_entry = alpha;
    int table_score = 0;
    int best_index = -1;
    if (probe_capture_table(pos, c.stats, &alpha, &beta, &best_index, &table_score)) return table_score;

    // A node whose entry names a move searched its captures before and most
    // likely will again: its captures are generated before the stand-pat
    // score, so that the table move's child loads while the position is
    // evaluated. (Generation changes nothing the evaluation reads.)
    MoveList moves;
    int scores[MAX_MOVES];
    int count = 0;
    int king_hit = 0;
    auto generate = [&] {
        generate_moves(pos, moves, CapturesOnly);
        king_hit = pos.king_capture_found;
        count = pos.gen_count;
    };
    const bool generated_early = best_index >= 0;
    if (generated_early) {
        generate();
        if (best_index < count) prefetch_quiesce_probes(key_after_move(pos, moves[best_index]));
    }

    const int stand_pat = evaluate(pos);
    if (stand_pat >= beta) return stand_pat;
    if (stand_pat > alpha) alpha = stand_pat;
    const int capture_factor = variant == Normal ? 1 : 2;
    const int margin = variant == Normal ? 100 : 200;
    const int delta = alpha - margin - stand_pat;

    if (!generated_early) generate();
    if (king_hit) return KING_CAPTURE_SCORE;
    // Captures that lose their exchange are skipped below in the strong
    // style, wherever they come in the order: their exchanges are worked
    // out there, when their turn comes, and never for the ordering.
    DeferredExchanges unsettled;
    order_moves(pos, c, moves, scores, count, best_index, &unsettled);
    // The move after the current one is picked ahead (the scores do not
    // change while the moves are searched), so that its child's entries load
    // while the current move's subtree is searched. Fetching every child's
    // entries at once would fill the machine's queue of pending loads with
    // lines that a cutoff mostly leaves unread.
    auto prefetch_child = [&](int k) {
        if (k >= 0 && !delta_pruned(moves[k], delta, capture_factor))
            prefetch_quiesce_probes(key_after_move(pos, moves[k]));
    };
    int next = pick_next_move(scores, count);
    prefetch_child(next);

    // The strong style skips captures that lose material on their square.
    const bool prune_losing = style().search.exchange_ordering &&
                              (variant == Normal || variant == Crazyhouse || variant == Bughouse);
    bool no_capture_searched = true;
    while (next >= 0) {
        const int i = next;
        next = pick_next_move(scores, count);
        prefetch_child(next);
        const Move& move = moves[i];
        // The gain is the move's own: a capture too small to matter is
        // skipped before it is made.
        c.stats.delta_tries += 1;
        if (delta_pruned(move, delta, capture_factor)) {
            c.stats.delta_cuts += 1;
            continue;
        }
        if (prune_losing && move.promoted == 0 && !exchange_at_least(pos, move, 0)) {
            c.stats.delta_cuts += 1;
            continue;
        }
        make_move(pos, moves, i);
        c.stats.nodes += 1;
        c.stats.qnodes += 1;
        const int s = -quiesce(pos, c, -beta, -alpha, qdepth - 1);
        const bool searched = s != -KING_CAPTURE_SCORE;
        if (searched) {
            c.stats.nodes += 1;
            c.stats.qnodes += 1;
            no_capture_searched = false;
        }
        unmake_move(pos, moves, i);
        if (c.abort_search) return 0;
        if (searched && s > alpha) {
            if (s >= beta) {
                store_quiesce(pos, c.stats, s, alpha_at_entry, beta, i);
                return s;
            }
            alpha = s;
            best_index = i;
            extend_pv(c, pos.ply, move);
        }
    }

    if (no_capture_searched) return stand_pat;
    store_quiesce(pos, c.stats, alpha, alpha_at_entry, beta, best_index < 0 ? NO_MOVE_INDEX : best_index);
    return alpha;
}

int losing_quiesce(Position& pos, SearchContext& c, int alpha, int beta, int qdepth) {
    c.pv_length[pos.ply] = pos.ply;
    if (pos.ply > c.stats.deepest_ply) c.stats.deepest_ply = pos.ply;
    if (qdepth <= 0 || pos.ply > LAST_EXPANDING_PLY) return evaluate_losing_game(pos);
    if (search_stops_here(c)) return 0;
    MoveList moves;
    generate_moves(pos, moves);
    const int count = keep_obliged_captures(pos, moves, pos.gen_count);
    bool forced = count > 0;
    for (int i = 0; i < count && forced; ++i) forced = moves[i].captured != Empty;
    if (count > 0 && !forced) return evaluate_losing_game(pos);

    int best = -MATE;
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        make_move(pos, moves, i);
        if (!move_was_legal(pos, moves, i)) {
            unmake_move(pos, moves, i);
            continue;
        }
        legal += 1;
        c.stats.nodes += 1;
        c.stats.qnodes += 1;
        const int s = -losing_quiesce(pos, c, -beta, -alpha, qdepth - 1);
        unmake_move(pos, moves, i);
        if (c.abort_search) return 0;
        if (s > best) {
            best = s;
            if (s > alpha) {
                if (s >= beta) return s;
                alpha = s;
                extend_pv(c, pos.ply, moves[i]);
            }
        }
    }
    // No legal move: the side to move has won, unless mated in losers
    // under the rule that a mated side loses.
    if (legal == 0) return no_move_loses(side_in_check(pos)) ? pos.ply - MATE : MATE - pos.ply;
    return best;
}
