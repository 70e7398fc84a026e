#include "search/rootsearch.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/record.h"
#include "board/state.h"
#include "board/variant.h"
#include "search/hash.h"
#include "search/input.h"
#include "search/ordering.h"
#include "search/output.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timecontrol.h"

RootMoveSkip root_move_skipped = nullptr;
int root_lines = 1;

bool root_move_allowed(const RootChoice& choice, const Move& m) {
    if (choice.only_count == 0 && choice.taken_count == 0) return true;
    for (int i = 0; i < choice.taken_count; ++i)
        if (same_move(choice.taken[i], m)) return false;
    if (choice.only_count == 0) return true;
    for (int i = 0; i < choice.only_count; ++i)
        if (same_move(choice.only[i], m)) return true;
    return false;
}

bool root_choice_set(const RootChoice& choice) { return choice.only_count > 0 || root_lines > 1; }

namespace {

enum AspirationStage : int {
    FirstPass = 0,
    AfterFailLow,
    FullWindowAfterFailLow,
    AfterFailHigh,
    DeepFailLow,
    AfterSecondFailHigh,
};

// Only the engine's own context reports (the output shows its line and
// statistics): a helper's search, or one a test runs in a context of its
// own, prints nothing.
bool reports(const SearchContext& c) { return &c == &own_context(); }

bool thinking_output_on(const SearchContext& c) { return (post_mode || !xboard_mode) && reports(c); }

// Row 1 of the principal variation becomes the root move and the line below.
void root_line_from(SearchContext& c, const Move& move) { extend_pv(c, 1, move); }

}  // namespace

void aspiration_start(Aspiration& a, int last, int variant_code) {
    a.last = last;
    a.narrow = variant_code == Normal ? 50 : 100;
    a.wide = variant_code == Normal ? 350 : 600;
    a.stage = FirstPass;
    a.first_score = 0;
    a.fail = 0;
    a.alpha = last - a.narrow;
    a.beta = last + a.narrow;
}

int aspiration_next(Aspiration& a, int score, int aborted) {
    auto window = [&a](int stage, int alpha, int beta) {
        a.stage = stage;
        a.alpha = alpha;
        a.beta = beta;
        return 1;
    };
    const int r = a.first_score;
    switch (a.stage) {
    case FirstPass:
        a.first_score = score;
        if (score <= a.last - a.narrow) {
            a.fail = 1;
            if (aborted) return 0;
            return window(AfterFailLow, score - a.wide, score + 1);
        }
        if (score >= a.last + a.narrow && !aborted)
            return window(AfterFailHigh, score - 1, score + a.wide);
        return 0;
    case AfterFailLow:
        if (score > r - a.wide) {
            if (!aborted) a.fail = 0;
            if (score >= r + 1 && !aborted) return window(FullWindowAfterFailLow, -MATE, MATE);
            return 0;
        }
        if (!aborted) return window(DeepFailLow, -MATE - 1, score + 1);
        return 0;
    case FullWindowAfterFailLow:
        if (!aborted) a.fail = 0;
        return 0;
    case DeepFailLow:
        if (score > -MATE - 1 && !aborted) a.fail = 0;
        return 0;
    case AfterFailHigh:
        if (score >= r + a.wide && !aborted)
            return window(AfterSecondFailHigh, score - 1, MATE + 1);
        if (score <= r - 1 && !aborted) a.fail = 1;
        return 0;
    default:
        return 0;
    }
}

namespace {

// One pass over the root moves: the window, the depth, and the best so far.
struct RootPass {
    int alpha;
    int beta;
    int depth;
    Move result;
    bool first;  // no move searched yet
    bool show;   // thinking lines for the first move
};

// The root position is drawn before any search: the draw is the result.
Move root_draw(SearchContext& c, int result) {
    c.root_draw_found = true;
    if (!c.helper) game_result = result;
    c.root_best_score = 0;
    c.pv_length[1] = 0;
    return null_move;
}

void take_as_best(SearchContext& c, RootPass& r, const Move& move, int index, int s) {
    c.root_best_score = s;
    c.root_best_index = index;
    r.result = move;
}

// Searches one legal root move already made; prints the lines the move's
// score earns. The first move gets the full window, the others a null
// window and a re-search when they land inside it.
int search_root_move(Position& pos, SearchContext& c, RootPass& r, const Move& move, int index, const char* san) {
    int s;
    if (r.first || c.iteration_depth < 2) {
        if (r.first) c.root_first_index = index;
        s = -search(pos, c, -r.beta, -r.alpha, r.depth - 1, 0);
        // The best move so far failed low: the clock may give more time.
        // Only the engine's own thread steers the clock; a helper's fail low
        // is its own iteration's, not the move's.
        if (r.first && s <= r.alpha && !c.abort_search && !background_search && !c.helper &&
            c.iteration_depth >= 4)
            time_manager.extend_on_fail_low();
        if (!c.abort_search && r.show) {
            if (s >= r.beta) {
                root_line_from(c, move);
                print_fail_high(s, san);
            } else if (s <= r.alpha) {
                print_fail_low(s, san);
            } else {
                root_line_from(c, move);
                print_pv_line(s);
            }
        }
        return s;
    }
    s = -search(pos, c, -r.alpha - 1, -r.alpha, r.depth - 1, 0);
    if (s > c.root_best_score && !c.abort_search) take_as_best(c, r, move, index, s);
    if (s > r.alpha) {
        if (s < r.beta && !c.abort_search) {
            root_line_from(c, move);
            if (reports(c)) print_new_best(s, san);
            s = -search(pos, c, -r.beta, -s, r.depth - 1, 0);
        }
        if (s >= r.beta && !c.abort_search && reports(c)) print_fail_high(s, san);
    }
    return s;
}

// A move that raised alpha becomes the pass's move and line. True at a
// fail high: the pass ends.
bool raise_alpha(SearchContext& c, RootPass& r, const Move& move, int index, int s) {
    update_killers(c, 1, move);
    add_history(c, move, r.depth);
    r.result = move;
    c.root_best_index = index;
    r.alpha = c.root_best_score = s;
    root_line_from(c, move);
    if (s >= r.beta) return true;
    if (post_mode && c.iteration_depth >= 2 && reports(c)) print_pv_line(s);
    return false;
}

// No legal move at the root: the game is over (not set by a background
// search). In suicide the side that cannot move wins.
void set_no_move_result(Position& pos, const SearchContext& c, int in_check) {
    if (background_search || c.helper) return;
    // In suicide and losers the side without a move wins, mated or not
    // (the strong style: a mated side in losers has lost).
    if (rules().no_move_wins && !no_move_loses(in_check)) game_result = mate_result_for_side_to_move(pos);
    else if (in_check) game_result = mate_result_against_side_to_move(pos);
    else game_result = Draw;
}

}  // namespace

Move root_search(Position& pos, SearchContext& c, int alpha, int beta, int depth) {
    pos.ply = 1;
    c.follow_pv = 1;
    c.abort_search = 0;
    c.first_move_aborted = 0;
    c.root_first_index = -1;
    c.root_best_score = -MATE;
    c.root_draw_found = false;
    const GameRecord& record = *thread_record;
    if (is_draw_by_repetition(pos, record, pos.ply, c.line_keys)) return root_draw(c, RepetitionDraw);

    c.pv_length[1] = 1;
    const int in_check = side_in_check(pos);
    if (in_check) {
        c.stats.check_extensions += 1;
        depth += 1;
    }

    MoveList moves;
    int scores[MAX_MOVES];
    generate_moves(pos, moves);
    const int count = keep_obliged_captures(pos, moves, pos.gen_count);
    // Past the fifty-move limit every line scores as a draw: unless the side
    // to move is mated or stalemated the game is over without a search.
    if (!background_search && pos.fifty_count > FIFTY_MOVE_PLIES && count_legal_moves(pos, moves, count, 1) > 0)
        return root_draw(c, FiftyMoveDraw);
    order_moves(pos, c, moves, scores, count, -1);

    RootPass r{alpha, beta, depth, null_move, true, thinking_output_on(c) && c.iteration_depth >= 2};
    char san[MOVE_TEXT_SIZE] = "";
    bool no_legal_move = true;
    bool passed_over = false;  // a move left out by the root choice
    int searched = 0;
    for (int i = pick_next_move(scores, count); i >= 0; i = pick_next_move(scores, count)) {
        const Move& move = moves[i];
        if (!root_move_allowed(c.root_choice, move)) {
            passed_over = true;
            continue;
        }
        // The root move's text has to be written before the move is made.
        if (c.iteration_depth >= 2) format_san(pos, san, move);
        make_move(pos, moves, i);
        if (record.ply + pos.ply - 1 < MAX_GAME_PLY) c.line_keys[pos.ply] = pos.hash_key;
        c.stack[pos.ply].move = move;
        const int child_ep = pos.ep_square;
        if (!move_was_legal(pos, moves, i) || (root_move_skipped && root_move_skipped(move))) {
            unmake_move(pos, moves, i);
            continue;
        }
        c.stats.nodes += 1;
        ++searched;
        if (reports(c)) print_root_move_searched(move, searched);
        const int s = search_root_move(pos, c, r, move, i, san);

        // A pass cut short leaves a score of nothing: it counts only for
        // moves whose search finished.
        if (c.abort_search) {
            if (r.first) c.first_move_aborted = 1;
        } else if (s > c.root_best_score) {
            take_as_best(c, r, move, i, s);
        }
        no_legal_move = false;
        pos.ep_square = child_ep;
        unmake_move(pos, moves, i);
        if (c.abort_search) return r.result;
        if (s > r.alpha && raise_alpha(c, r, move, i, s)) return r.result;
        r.first = false;
    }

    if (no_legal_move && !passed_over) set_no_move_result(pos, c, in_check);
    return r.result;
}

void search_further_lines(Position& pos, SearchContext& c, int depth, const Move& first_move) {
    Move first_line[MAX_PLY];
    const int first_length = c.pv_length[1];
    for (int col = 0; col < MAX_PLY; ++col) first_line[col] = c.pv_table[1][col];
    const int best_score = c.root_best_score;
    const int best_index = c.root_best_index;

    c.root_choice.taken[0] = first_move;
    c.root_choice.taken_count = 1;
    for (int line = 2; line <= root_lines && line <= MAX_ROOT_LINES; ++line) {
        if (reports(c)) begin_further_line(line);
        // The full window makes every pass's best move raise alpha, so row 1
        // is that move's line.
        const Move m = root_search(pos, c, -MATE - 1, MATE + 1, depth);
        if (c.abort_search || is_null_move(m)) break;
        if (reports(c)) print_further_line(c.root_best_score);
        c.root_choice.taken[c.root_choice.taken_count++] = m;
    }
    if (reports(c)) begin_further_line(0);
    c.root_choice.taken_count = 0;

    for (int col = 0; col < MAX_PLY; ++col) c.pv_table[1][col] = first_line[col];
    c.pv_length[1] = first_length;
    c.root_best_score = best_score;
    c.root_best_index = best_index;
}
