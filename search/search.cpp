#include "search/search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/probes.h"
#include "board/record.h"
#include "board/state.h"
#include "board/variant.h"
#include "eval/evaluate.h"
#include "eval/suicide.h"
#include "search/hash.h"
#include "search/input.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/style.h"
#include "search/threads.h"
#include "search/timecontrol.h"

namespace {

// Beyond this ply no extension is granted.
constexpr int EXTENSION_PLY_LIMIT = 41;

// Piece classes for the recapture extension: pawn 1, minor 2, rook 3,
// queen 4, king 5; nothing captured 0. A ply never reached by a real move
// still holds a zero move, whose OffBoard "capture" is no capture.
constexpr int capture_class[PIECE_CODES] = {0, 1, 1, 2, 2, 5, 5, 3, 3, 4, 4, 2, 2, 0};

int side_material(Position& pos) {
    return pos.white_to_move ? pos.material : -pos.material;
}

// The variants the strong style's pruning and reductions are made for; in
// suicide and losers material means something else, and those keep the
// classic search.
bool strong_rules() { return variant == Normal || variant == Crazyhouse || variant == Bughouse; }

const SearchStyle& tuning() { return style().search; }

// The null move's reply depth: normal chess reduces more as depth grows.
int null_move_depth(int depth) {
    if (tuning().adaptive_null_move && strong_rules()) return depth - 4 - depth / 6;
    if (variant == Normal) {
        if (depth > 11) return depth - 5;
        if (depth > 6) return depth - 4;
        return depth - 3;
    }
    return depth > 3 ? depth - 3 : depth - 2;
}

// The 50000 a quiescence child reports for an illegal position comes back
// negated; such a move is never taken as the best.
constexpr int ILLEGAL_CHILD = -KING_CAPTURE_SCORE;

// The game's keys and the line's together stay within MAX_GAME_PLY.
void record_line_key(const Position& pos, SearchContext& c) {
    const int index = thread_record->ply + pos.ply - 1;
    if (index >= 0 && index < MAX_GAME_PLY) c.line_keys[pos.ply] = pos.hash_key;
}

}  // namespace

int search_must_stop() {
    // The partner's hurry keeps input from cutting the engine's own move
    // short; a ponder, analysis or sitting search must still end at once,
    // or the engine would not hear its partner's go.
    if (input_pending() && (background_search || !fast_mode)) return 1;
    return time_manager.budget_spent();
}

bool search_stops_here(SearchContext& c) {
    // Counts 0 and 1 of every 256 pass (a node can count two at once).
    if ((c.stats.nodes & 254) != 0) return false;
    // A helper thread stops when the engine's own thread says so, and looks
    // far more often: its stop is waited for.
    if (c.helper) {
        if (!helper_must_stop(c)) return false;
        c.request_stop();
        return true;
    }
    if ((c.stats.nodes & own_poll_mask) != 0 || !search_must_stop()) return false;
    // The first iteration normally runs to its end, so that the move played
    // has a score. A crowded position can make even that iteration huge
    // (checks extended up to the ply limit), though: a background search may
    // then stop it at once, as it has no move to play, and the own search
    // stops it when the clock is spent, playing its fallback move rather
    // than losing on time.
    if (c.iteration_depth < 2 && !background_search && !time_manager.budget_spent()) return false;
    c.request_stop();
    ask_helpers_to_stop();
    return true;
}

void extend_pv(SearchContext& c, int at_ply, const Move& move) {
    c.pv_table[at_ply][at_ply] = move;
    int child_length = c.pv_length[at_ply + 1];
    for (int col = at_ply + 1; col < child_length; ++col) c.pv_table[at_ply][col] = c.pv_table[at_ply + 1][col];
    c.pv_length[at_ply] = child_length;
}

namespace {

// One node of the search: the window, the depth with its extensions, what
// the table said, and the futility state, handed from step to step.
struct Node {
    int alpha;
    int beta;
    int alpha_at_entry;
    int depth;
    int in_check;
    int extensions;  // node extensions granted (check, recapture, threat)
    int table_move;  // the table's move index, -1 for none
    int extend;      // the table's extend flag: this node needs one more ply
    int best_score;
    bool futility;
    int futility_base;
    bool pv = false;           // the window is open: a principal-variation node
    bool eval_known = false;   // static_eval holds the position's evaluation
    int static_eval = 0;
    bool improving = true;     // the static score rose since two plies before (or is not known, or the
                               // style does not look)
};

// The node's static evaluation, computed once (never in check).
int node_eval(Position& pos, Node& n) {
    if (!n.eval_known) {
        n.static_eval = evaluate(pos);
        n.eval_known = true;
    }
    return n.static_eval;
}

// The side to move has a piece besides king and pawns (on the board, or in
// hand where pieces drop): a null move is then rarely worse than any move.
bool has_pieces_to_move(Position& pos) {
    const int side = pos.white_to_move ? 1 : 0;
    for (int p = WhiteKnight; p <= BlackBishop; ++p) {
        if (p == WhiteKing || p == BlackKing || (p & 1) != side) continue;
        if (pos.piece_sets[p] != 0) return true;
        if (rules().drops && pos.holdings[pos.white_to_move ? 0 : 1][p] > 0) return true;
    }
    return false;
}

// The move into this node and the one before it captured pieces of one class.
bool is_recapture(Position& pos, const SearchContext& c) {
    return is_piece(c.stack[pos.ply].move.captured) &&
           capture_class[c.stack[pos.ply].move.captured] == capture_class[c.stack[pos.ply - 1].move.captured];
}

// The check extension, else the recapture extension (normal chess).
void extend_node(Position& pos, SearchContext& c, Node& n) {
    if (pos.ply >= EXTENSION_PLY_LIMIT) return;
    if (n.in_check && (variant == Normal || pos.ply < 2 * c.iteration_depth)) {
        n.depth += 1;
        c.stats.check_extensions += 1;
        n.extensions = 1;
    } else if (variant == Normal && pos.ply > 2 && pos.ply <= 2 * c.iteration_depth && is_recapture(pos, c)) {
        n.depth += 1;
        n.extensions = 1;
    }
}

// A leaf, scored by the capture search (suicide: statically, or by the
// compulsory captures in the strong style).
int leaf_score(Position& pos, SearchContext& c, const Node& n) {
    if (static_losing_game()) {
        if (!style().losing.losing_game_search) return evaluate(pos);
        const int plies = style().losing.capture_search_plies;
        if (plies > 0) return losing_quiesce(pos, c, n.alpha, n.beta, plies);
        return evaluate_losing_game(pos);
    }
    int value = quiesce(pos, c, n.alpha, n.beta, 3 * c.iteration_depth);
    return value;
}

// The table probe. True when the entry answers for the node; else it
// may narrow the window and leaves its move and extend flag.
bool probe_table(Position& pos, SearchContext& c, Node& n, int* score) {
    int table_score = 0;
    n.table_move = -1;
    n.extend = 0;
    switch (probe_hash(pos, c.stats, n.depth, &table_score, &n.table_move, &n.extend)) {
    case HashExact:
        *score = table_score;
        return true;
    case HashUpper:
        if (table_score <= n.alpha) {
            *score = table_score;
            return true;
        }
        if (table_score < n.beta) n.beta = table_score;
        break;
    case HashLower:
        if (table_score >= n.beta) {
            *score = table_score;
            return true;
        }
        if (table_score > n.alpha) n.alpha = table_score;
        break;
    case HashMiss:
        n.table_move = -1;
        n.extend = 0;
        break;
    default:
        break;
    }
    if (n.table_move == NO_MOVE_INDEX) n.table_move = -1;
    return false;
}

// Whether the null move may be tried at this node, as far as the node's
// entry is concerned (a table entry may still set the extend flag).
bool null_move_allowed(Position& pos, const Node& n, int null_child) {
    if (tuning().adaptive_null_move && strong_rules())
        return !null_child && !n.in_check && !n.extend && !n.pv && has_pieces_to_move(pos);
    return game_phase != Endgame && !null_child && !n.in_check && !n.extend && !static_losing_game();
}

// Normal chess, strong style: the node's static score is taken before any
// pruning and kept on the stack, and the node is improving unless the score
// two plies before (four, when that node was in check) was as high.
void take_static_eval(Position& pos, SearchContext& c, Node& n) {
    if (!tuning().improving_margins || variant != Normal || n.in_check) return;
    const int e = node_eval(pos, n);
    c.stack[pos.ply].static_eval = e;
    int before = NO_STATIC_EVAL;
    if (pos.ply >= 3) before = c.stack[pos.ply - 2].static_eval;
    if (before == NO_STATIC_EVAL && pos.ply >= 5) before = c.stack[pos.ply - 4].static_eval;
    n.improving = before == NO_STATIC_EVAL || e > before;
}

// Near the leaves a node whose static score stands far above beta is
// taken as failing high without a search.
bool static_futility_cuts(Position& pos, Node& n, int* score) {
    const SearchStyle& t = tuning();
    if (t.static_futility_margin == 0 || n.depth > t.static_futility_depth || n.pv || n.in_check ||
        n.extend || !strong_rules() || std::abs(n.beta) >= MATE_FOUND)
        return false;
    const int plies = n.improving ? n.depth : n.depth - 1;
    const int margin = t.static_futility_margin * plies * (variant == Normal ? 1 : 2);
    const int e = node_eval(pos, n);
    if (e - margin < n.beta) return false;
    *score = e;
    return true;
}

// The null move's child is probed right after this node's own entry: its
// entries start loading first, so that the two fetches overlap.
void prefetch_null_child(Position& pos, const Node& n) {
    const uint32_t key = pos.hash_key ^ NULL_MOVE_KEY;
    if (null_move_depth(n.depth) <= 0) prefetch_quiesce_probes(key);
    else prefetch_search_probes(key);
}

// The null move, where allowed. True when the node is done (a cutoff
// or an abort), with its score; a mate threat sets the extend flag.
bool null_move_cuts(Position& pos, SearchContext& c, Node& n, int null_child, int* score) {
    if (!null_move_allowed(pos, n, null_child)) return false;
    const bool adaptive = tuning().adaptive_null_move && strong_rules();
    if (adaptive && node_eval(pos, n) < n.beta) return false;
    const int saved_ep = pos.ep_square;
    pos.white_to_move ^= 1;
    pos.ep_square = 0;
    pos.ply += 1;
    // The null move is the path's move at this ply, so that the recapture
    // extension below it never pairs a capture with the move a sibling
    // searched before.
    c.stack[pos.ply].move = null_move;
    pos.fifty_count += 1;
    toggle_key(pos, NULL_MOVE_KEY);
    int s = -search(pos, c, -n.beta, -n.beta + 1, null_move_depth(n.depth), 1);
    toggle_key(pos, NULL_MOVE_KEY);
    pos.fifty_count -= 1;
    pos.ply -= 1;
    pos.white_to_move ^= 1;
    pos.ep_square = saved_ep;
    if (c.abort_search) {
        *score = 0;
        return true;
    }
    c.stats.null_tries += 1;
    if (s >= n.beta && adaptive) {
        // A mate score after passing proves nothing; where zugzwang
        // threatens (endgames) a reduced search without the null move
        // confirms the cutoff.
        if (s >= MATE_FOUND) s = n.beta;
        if (game_phase == Endgame && variant == Normal && n.depth > 4) {
            c.stack[pos.ply].known_check = 0;
            const int v = search(pos, c, n.beta - 1, n.beta, null_move_depth(n.depth), 1);
            if (c.abort_search) {
                *score = 0;
                return true;
            }
            if (v < n.beta) return false;
        }
    }
    if (s >= n.beta) {
        c.stats.null_cuts += 1;
        store_hash(pos, c.stats, s, n.alpha, n.beta, NO_MOVE_INDEX, 0, n.depth);
        *score = s;
        return true;
    }
    if (s < -MATE_THREAT) n.extend = 1;
    return false;
}

// Razoring from depth 3 to 2, and futility at depths 2 and 1, by the
// material of the side to move.
void set_up_futility(Position& pos, Node& n) {
    if (game_phase == Endgame || static_losing_game() || !material_razoring || n.extensions != 0)
        return;
    const int m = side_material(pos);
    if (n.depth == 3 && !n.in_check && m + 900 <= n.alpha) n.depth = 2;
    const int margin = variant == Normal ? 100 : 200;
    if (n.depth == 2 && m + 500 <= n.alpha) {
        n.futility = true;
        n.futility_base = n.best_score = m + 500;
    } else if (n.depth == 1 && m + margin <= n.alpha) {
        n.futility = true;
        n.futility_base = n.best_score = m + margin;
    }
}

// A pawn reaching its seventh rank is searched a ply deeper, unless it gives
// check (the child's check extension applies then).
int pawn_extension(Position& pos, const Move& move, int gives_check) {
    if (gives_check || rules().drops) return 0;
    const int piece = pos.board[move.to];
    if ((piece == WhitePawn && rank_of[move.to] == 7) || (piece == BlackPawn && rank_of[move.to] == 2))
        return 1;
    return 0;
}

// For a legal move already made: true when the move is pruned (it still
// counts as legal); a drop may instead be reduced a ply.
bool prunes_move(Position& pos, SearchContext& c, const Node& n, const Move& move, int gives_check, int* extension) {
    if (move.from == 0) {
        if (n.depth > 1 && !gives_check && !n.in_check && !c.follow_pv && drop_reduction &&
            !(tuning().late_move_reductions && strong_rules())) {
            *extension = -1;
            c.stats.razor_drops += 1;
        } else if (n.depth == 1 && !n.in_check && unsafe_drop_pruning) {
            if (drop_is_unsafe(pos, move.to)) {
                c.stats.drop_cuts += 1;
                c.stats.razor_material += 1;
                return true;
            }
        }
    }
    const int capture_factor = variant == Normal ? 1 : 2;
    if (n.futility && !gives_check && move.promoted == 0 &&
        n.futility_base + std::abs(piece_value[move.captured]) * capture_factor <= n.alpha) {
        c.stats.razor_material += 1;
        return true;
    }
    return false;
}

// Under futility a quiet move that gives no check is pruned, and its
// legality and check follow from the board before it is made: such a move is
// counted (when legal) and pruned without being made. True when the move is
// done with. Checking builds make it anyway and compare.
bool futility_prunes_unmade(Position& pos, SearchContext& c, const Node& n, const MoveList moves, int i,
                            int* legal_moves) {
    const Move& move = moves[i];
    if (!n.futility || n.in_check || !is_plain_quiet_move(move, pos.board[move.from])) return false;
    const QuietMoveOutcome o = quiet_move_outcome(pos, move);
#ifdef TORVA_DEBUG
    make_move(pos, moves, i);
    const bool same = o.gives_check == move_gives_check(pos, move) &&
                      o.legal == move_was_legal_after(pos, moves, i, n.in_check);
    unmake_move(pos, moves, i);
    if (!same) {
        std::fputs("quiet_move_outcome differs from the answers after the move\n", stderr);
        std::abort();
    }
#endif
    if (!o.legal) return true;
    if (o.gives_check) return false;
    int unused = 0;
    if (!prunes_move(pos, c, n, move, 0, &unused)) return false;
    *legal_moves += 1;
    return true;
}

// The first move gets the full window, the others a null window and a
// re-search when they land inside it. The move's check answer is the
// child's in-check state.
// A reduced move is tried first at the reduced depth; only a score above
// alpha sends it on to the full depth.
int search_child(Position& pos, SearchContext& c, Node& n, int child_depth, bool first, int gives_check,
                 int reduction) {
    PlyState& child = c.stack[pos.ply];
    child.known_check = gives_check;
    if (first) return -search(pos, c, -n.beta, -n.alpha, child_depth, 0);
    if (reduction > 0) {
        const int r = -search(pos, c, -n.alpha - 1, -n.alpha, child_depth - reduction, 0);
        if (c.abort_search || r <= n.alpha) return r;
        child.known_check = gives_check;
    }
    int s = -search(pos, c, -n.alpha - 1, -n.alpha, child_depth, 0);
    if (s > n.best_score && !c.abort_search && s != ILLEGAL_CHILD) {
        n.best_score = s;
        if (n.alpha < s && s < n.beta) {
            child.known_check = gives_check;
            s = -search(pos, c, -n.beta, -s, child_depth, 0);
        }
    }
    return s;
}

// The score of a node whose moves were all tried, stored in the table unless
// the fifty-move rule or futility says otherwise.
int finish_node(Position& pos, SearchContext& c, const Node& n, int legal_moves, int best_index) {
    if (legal_moves == 0) {
        // In losers a side that is mated or stalemated wins, as one that
        // cannot move at all does.
        if (rules().no_move_wins && !no_move_loses(n.in_check)) {
            store_hash(pos, c.stats, MATE - pos.ply, n.alpha_at_entry, n.beta, 0, n.extend, n.depth);
            return MATE - pos.ply;
        }
        if (variant != Suicide && n.in_check) {
            store_hash(pos, c.stats, pos.ply - MATE, n.alpha_at_entry, n.beta, 0, n.extend, n.depth);
            return pos.ply - MATE;
        }
        store_hash(pos, c.stats, 0, n.alpha_at_entry, n.beta, 0, n.extend, n.depth);
        return 0;
    }
    if (pos.fifty_count > FIFTY_MOVE_PLIES) return 0;

    const int stored_index = best_index < 0 ? NO_MOVE_INDEX : best_index;
    if (n.best_score <= n.alpha_at_entry) {
        if (n.futility) return n.best_score;
        store_hash(pos, c.stats, n.best_score, n.alpha_at_entry, n.beta, stored_index, n.extend, n.depth);
    } else if (!n.futility) {
        store_hash(pos, c.stats, n.best_score, n.alpha_at_entry, n.beta, stored_index, n.extend, n.depth);
    } else {
        store_hash(pos, c.stats, n.best_score, -MATE, -MATE, stored_index, n.extend, n.depth);
    }
    return n.best_score;
}

// Late-move reductions by depth and move number.
const std::array<std::array<int8_t, 64>, 64> reduction_table = [] {
    std::array<std::array<int8_t, 64>, 64> t{};
    for (int d = 1; d < 64; ++d)
        for (int m = 1; m < 64; ++m)
            t[d][m] = static_cast<int8_t>(0.75 + std::log(d) * std::log(m) / 2.25);
    return t;
}();

// A quiet move: no capture and no promotion (a drop is quiet).
bool is_quiet(const Move& m) { return m.captured == Empty && (m.from == 0 || m.promoted == 0); }

// How many quiet moves a node near the leaves searches before the rest are
// skipped; drops make the lists long in crazyhouse and bughouse.
int move_count_limit(int depth, bool improving) {
    const int base = 3 + depth * depth;
    if (rules().drops) return 2 * base + 4;
    return improving ? base : base / 2;
}

// The reduction of a late quiet move, already made, by the rules of the
// strong style (0: searched at full depth).
int late_move_reduction(Position& pos, const SearchContext& c, const Node& n, const Move& move,
                        int order_score, int extension, int gives_check, int move_number) {
    if (n.depth < 3 || n.in_check || gives_check || extension != 0 || !is_quiet(move) ||
        order_score >= STRONG_KILLER_BAND)
        return 0;
    int r = reduction_table[n.depth < 63 ? n.depth : 63][move_number < 63 ? move_number : 63];
    if (n.pv) r -= 1;
    r -= c.piece_history[pos.board[move.to]][move.to] / 8000;
    if (r > n.depth - 2) r = n.depth - 2;
    return r > 0 ? r : 0;
}

// Generates the moves, then tries each in picking order.
int search_moves(Position& pos, SearchContext& c, Node& n) {
    MoveList moves;
    int scores[MAX_MOVES];
    generate_moves(pos, moves);
    const int count = keep_obliged_captures(pos, moves, pos.gen_count);
    if (count == 1 && static_losing_game()) n.depth += 1;
    if (count == 0 && rules().no_move_wins && !no_move_loses(n.in_check)) {
        store_hash(pos, c.stats, MATE - pos.ply, n.alpha_at_entry, n.beta, 0, n.extend, n.depth);
        return MATE - pos.ply;
    }

    // The move after the current one is picked ahead (the scores do not
    // change while the moves are searched), so that its child's table
    // entries load while the current move's subtree is searched.
    // Below depth 1 the children are quiescence nodes (unless extended).
    const bool quiesce_children = n.depth <= 1;
    auto prefetch_child = [&](int k) {
        // Under futility a quiet move is pruned unless it gives check: its
        // child is almost never searched, and its entries are not fetched.
        const Move& m = moves[k];
        if (n.futility && m.captured == Empty && m.promoted == 0) return;
        const uint32_t key = key_after_move(pos, m);
        if (quiesce_children) prefetch_quiesce_probes(key);
        else prefetch_search_probes(key);
    };
    // The table move is searched first: its child's entries start loading
    // before the moves are ordered.
    if (n.table_move >= 0 && n.table_move < count) prefetch_child(n.table_move);
    DeferredExchanges deferred;
    order_moves(pos, c, moves, scores, count, n.table_move, &deferred);
    const SearchStyle& t = tuning();
    const bool losing_reductions = static_losing_game() && style().losing.late_move_reductions;
    const bool reduce = (t.late_move_reductions && strong_rules()) || losing_reductions;
    const int count_prune_depth = static_losing_game() ? style().losing.move_count_pruning_depth
                                  : strong_rules()     ? t.move_count_pruning_depth
                                                       : 0;
    const bool count_prune = !n.pv && !n.in_check && n.depth <= count_prune_depth;
    const bool reward = (t.history_ordering && strong_rules()) || losing_reductions;
    int order_scores[MAX_MOVES];
    if (reduce) std::copy(scores, scores + count, order_scores);
    Move tried[64];
    int tried_count = 0;
    int best_index = -1;
    int legal_moves = 0;
    bool first = true;
    MovePicker picker(scores, count, pos, moves, deferred);
    int next = picker.next();
    if (next >= 0) prefetch_child(next);
    while (next >= 0) {
        const int i = next;
        next = picker.next();
        if (next >= 0) prefetch_child(next);
        const Move& move = moves[i];
        if (futility_prunes_unmade(pos, c, n, moves, i, &legal_moves)) continue;
        make_move(pos, moves, i);
        record_line_key(pos, c);
        c.stack[pos.ply].move = move;
        const int gives_check = move_gives_check(pos, move);
        int extension = pawn_extension(pos, move, gives_check);
        if (!move_was_legal_after(pos, moves, i, n.in_check)) {
            unmake_move(pos, moves, i);
            continue;
        }
        legal_moves += 1;
        if (prunes_move(pos, c, n, move, gives_check, &extension)) {
            unmake_move(pos, moves, i);
            continue;
        }
        if (count_prune && !first && !gives_check && is_quiet(move) && n.best_score > -MATE_FOUND &&
            legal_moves > move_count_limit(n.depth, n.improving)) {
            c.stats.razor_material += 1;
            unmake_move(pos, moves, i);
            continue;
        }
        const int reduction = reduce && !first ? late_move_reduction(pos, c, n, move, order_scores[i],
                                                                     extension, gives_check, legal_moves)
                                               : 0;

        c.stats.nodes += 1;
        const int s = search_child(pos, c, n, n.depth + extension - 1, first, gives_check, reduction);
        if (s > n.best_score) n.best_score = s;
        unmake_move(pos, moves, i);
        if (c.abort_search) return 0;

        if (s > n.alpha) {
            if (s >= n.beta) {
                if (!reward) {
                    add_history(c, move, n.depth);
                } else if (is_quiet(move)) {
                    reward_quiet_cutoff(pos, c, move, n.depth, tried, tried_count);
                }
                if (move.captured == Empty) update_killers(c, pos.ply, move);
                if (first) c.stats.first_move_fail_highs += 1;
                c.stats.fail_highs += 1;
                store_hash(pos, c.stats, s, n.alpha_at_entry, n.beta, i, n.extend, n.depth);
                return s;
            }
            n.alpha = s;
            best_index = i;
            extend_pv(c, pos.ply, move);
        }
        if (reward && is_quiet(move) && tried_count < 64) tried[tried_count++] = move;
        first = false;
    }

    // A node with a single reply is searched a ply deeper when it comes back.
    if (legal_moves <= 1 && variant != Suicide) n.extend = 1;
    return finish_node(pos, c, n, legal_moves, best_index);
}

}  // namespace

bool static_losing_game() {
    return variant == Suicide || (variant == Losers && style().losing.losing_game_search);
}

int keep_obliged_captures(Position& pos, MoveList moves, int count) {
    if (variant != Losers || !style().losing.losing_game_search) return count;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (moves[i].captured != Empty) moves[kept++] = moves[i];
    if (kept == 0 || count_legal_moves(pos, moves, kept, 1) == 0) {
        generate_moves(pos, moves);
        return pos.gen_count;
    }
    return kept;
}

bool no_move_loses(int in_check) {
    return variant == Losers && style().losing.losers_mate_loses && in_check;
}

int search(Position& pos, SearchContext& c, int alpha, int beta, int depth, int null_child) {
    const int known_check = c.stack[pos.ply].known_check;
    c.stack[pos.ply].known_check = -1;
    if (search_stops_here(c)) return 0;
    // The per-ply tables and the line's key history end here; a node this
    // deep is scored statically.
    const GameRecord& record = *thread_record;
    if (pos.ply > LAST_EXPANDING_PLY || record.ply + pos.ply - 1 >= MAX_GAME_PLY) {
        c.pv_length[pos.ply] = pos.ply;
        return evaluate(pos);
    }

    c.stack[pos.ply].static_eval = NO_STATIC_EVAL;
    Node n{alpha, beta, alpha, depth, 0, 0, -1, 0, -MATE, false, 0};
    n.pv = beta - alpha > 1;
    c.pv_length[pos.ply] = pos.ply;
    if (pos.ply > c.stats.deepest_ply) c.stats.deepest_ply = pos.ply;
    if (is_draw_by_repetition(pos, record, pos.ply, c.line_keys)) return 0;

    n.in_check = known_check >= 0 ? known_check : side_in_check(pos);
#ifdef TORVA_DEBUG
    if (known_check >= 0 && known_check != side_in_check(pos)) {
        std::fputs("the in-check state handed to a node differs from the position\n", stderr);
        std::abort();
    }
#endif
    extend_node(pos, c, n);
    if (n.depth <= 0) return leaf_score(pos, c, n);

    int score = 0;
    if (null_move_allowed(pos, n, null_child)) prefetch_null_child(pos, n);
    if (probe_table(pos, c, n, &score)) return score;
    take_static_eval(pos, c, n);
    if (static_futility_cuts(pos, n, &score)) return score;
    if (null_move_cuts(pos, c, n, null_child, &score)) return score;
    if (n.extend) {
        n.depth += 1;
        c.stats.threat_extensions += 1;
        n.extensions += 1;
    }
    const int iir_depth = tuning().no_table_move_reduction_depth;
    if (iir_depth > 0 && strong_rules() && n.table_move < 0 && n.depth >= iir_depth && !n.in_check)
        n.depth -= 1;
    set_up_futility(pos, n);
    return search_moves(pos, c, n);
}

bool drop_is_unsafe(Position& pos, int square) {
    const int attackers = count_attackers(pos, square, pos.white_to_move);
    const int defenders = count_attackers(pos, square, !pos.white_to_move);
    return attackers - defenders > 0;
}

int count_attackers(Position& pos, int square, int white) {
    if (square < 0 || square >= BOARD_CELLS || pos.board[square] == OffBoard) return 0;
    const int king = white ? WhiteKing : BlackKing;
    const int rook = white ? WhiteRook : BlackRook;
    const int queen = white ? WhiteQueen : BlackQueen;
    const int bishop = white ? WhiteBishop : BlackBishop;
    const int pawn = white ? WhitePawn : BlackPawn;
    const int knight = white ? WhiteKnight : BlackKnight;
    int count = 0;

    for (int dir : rook_dirs) {
        int sq = square + dir;
        if (pos.board[sq] == king) {
            count += 1;
            break;
        }
        while (pos.board[sq] == Empty) sq += dir;
        if (pos.board[sq] == rook || pos.board[sq] == queen) count += 1;
    }
    for (int dir : bishop_dirs) {
        int sq = square + dir;
        // A White pawn attacks from below-left or below-right, a Black one
        // from above.
        const bool pawn_attacks = white ? (dir == -11 || dir == -13) : (dir == 11 || dir == 13);
        if ((pos.board[sq] == pawn && pawn_attacks) || pos.board[sq] == king) {
            count += 1;
            break;
        }
        while (pos.board[sq] == Empty) sq += dir;
        if (pos.board[sq] == bishop || pos.board[sq] == queen) count += 1;
    }
    for (int offset : knight_dirs)
        if (pos.board[square + offset] == knight) count += 1;
    return count;
}
