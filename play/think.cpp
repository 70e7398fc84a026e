#include "play/think.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/report.h"
#include "board/state.h"
#include "board/variant.h"
#include "book/binbook.h"
#include "book/learn.h"
#include "book/textbook.h"
#include "eval/evaluate.h"
#include "partner/partnerplay.h"
#include "proof/dfpn.h"
#include "proof/pnsearch.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/input.h"
#include "search/ordering.h"
#include "search/output.h"
#include "search/rootsearch.h"
#include "search/search.h"
#include "search/style.h"
#include "search/threads.h"
#include "search/timecontrol.h"

int iteration_limit = MAX_ITERATION;

namespace {

// An aborted iteration whose partial best is this much below the last
// score is not trusted.
constexpr int ABORT_TRUST_MARGIN = 50;

const char* phase_name(int phase) {
    if (phase == Middlegame) return "Middlegame phase.";
    if (phase == Endgame) return "Endgame phase.";
    return "Opening phase.";
}

// Legal and the only move generated: played without a search.
bool single_reply(Position& pos, MoveList moves) {
    generate_moves(pos, moves);
    return pos.gen_count == 1 && is_legal_move(pos, moves, 0);
}

// The move's budget from the time manager; the learned positions are worth
// loading for a search of more than a second.
void plan_the_search() {
    time_manager.plan_search(background_search != 0, fast_mode != 0);
    if (background_search || (!time_manager.budget_capped() && time_manager.budget() > 100))
        load_learned_positions();
}

void clear_pv_table(SearchContext& c) {
    for (auto& row : c.pv_table)
        for (Move& m : row) m = null_move;
}

}  // namespace

namespace {

// What the iterations leave for the steps after them.
struct Deepening {
    Move accepted = null_move;
    int accepted_index = -1;
    int accepted_depth = 0;  // the iteration that gave the accepted move
    int last = 0;  // the score of the last accepted iteration
    int elapsed_before_last_iteration = 0;
    long long start_ms = 0;
    bool searched = false;  // the alpha-beta search ran
    int stable = 0;         // iterations in a row that kept the accepted move
    bool changed = false;   // the last accepted iteration changed the move
};

// A book move, or null_move. Returns true when it is to be played at once
// (in bughouse with an increment the position is still searched).
bool book_move_now(Position& pos, Move* book_move) {
    if (book_line_plies >= BOOK_PLY_LIMIT || analyze_mode || background_search ||
        root_choice_set(own_context().root_choice))
        return false;
    *book_move = choose_text_book_move(pos);
    if (book_move->to == 0) *book_move = choose_binary_book_move(pos);
    return book_move->to != 0 && (variant != Bughouse || time_manager.limits.increment_ms == 0);
}

void play_book_move(const Move& book_move) {
    print_book_line(book_move);
    time_manager.book_move_played();
}

// The strong style: the table proof search has its share of the move's
// time. A proven win is played at once, and so is the longest defence of a
// proven loss; otherwise the alpha-beta search chooses with the rest of the
// time among the moves not proven to lose.
bool table_proof_decides(Position& pos, Deepening& d) {
    if (background_search) {
        if (analyze_mode) return false;
        d.accepted = null_move;
        return true;
    }
    const LosingGameStyle& losing = style().losing;
    const int share = variant == Losers && losing.losers_proof_time_percent > 0 ? losing.losers_proof_time_percent
                                                                               : losing.proof_time_percent;
    time_manager.give_proof_share(share);
    // Without a clock, a search that ends by itself bounds its proof by
    // nodes; only go infinite and go ponder wait for a stop to end it.
    const long long node_budget = dfpn_node_budget;
    const Limits& limits = time_manager.limits;
    if (time_manager.unbounded() && !limits.infinite && !limits.ponder && node_budget == 0) {
        const long long node_share = static_cast<long long>(limits.nodes) * share / 100;
        dfpn_node_budget = limits.nodes > 0 ? (node_share > 0 ? node_share : 1) : losing.untimed_proof_nodes;
    }
    prove_position(pos);
    dfpn_node_budget = node_budget;
    if (analyze_mode) return false;
    const DfpnRun& r = dfpn_last_run;
    if (game_result != InProgress) {
        d.accepted = null_move;
        return true;
    }
    if (r.verdict == DfpnVerdict::Won && !is_null_move(proof_move)) {
        d.accepted = proof_move;
        return true;
    }
    proof_move = null_move;
    if (r.verdict == DfpnVerdict::Lost && !is_null_move(r.move)) {
        d.accepted = r.move;
        return true;
    }
    dfpn_candidate_limit = losing.alpha_beta_candidates;
    if (dfpn_candidate_limit == 1 && r.candidate_count > 0) {
        d.accepted = r.candidates[0];
        return true;
    }
    if (r.candidate_count > 0 && (dfpn_candidate_limit > 0 || r.losing_count > 0))
        root_move_skipped = dfpn_move_not_candidate;
    // The alpha-beta search plans its iterations on what the target has
    // left; the hard stop stays where the time manager put it.
    time_manager.after_proof_share();
    return false;
}

// Suicide and losers: the proof-number search chooses the own move; the
// alpha-beta search runs for analysis and when the proof search had no room.
bool proof_search_decides(Position& pos, Deepening& d) {
    if (!rules().proof_search || root_choice_set(own_context().root_choice)) return false;
    if (style().losing.table_proof_search) return table_proof_decides(pos, d);
    if (!background_search) {
        time_manager.set_proof_budget(time_manager.budget());
        prove_position(pos);
    }
    if (analyze_mode) return false;
    // A proof search that could not expand the root (no memory for its
    // tree) has no move while the game goes on: the alpha-beta search then
    // chooses one.
    if (!background_search && is_null_move(proof_move) && game_result == InProgress) return false;
    d.accepted = proof_move;
    return true;
}

enum class IterationEnd { Next, Stop, GiveUp };

// Takes a finished iteration's move and score, unless its window could not
// be settled or an abort left it untrustworthy.
IterationEnd accept_iteration(Position& pos, SearchContext& c, Deepening& d, const Aspiration& window,
                              const Move& pass_move) {
    if (c.first_move_aborted) return IterationEnd::Next;
    if (window.fail) {
        // Cut short after its first move failed low, the iteration may still
        // have found a move that beats that one: it is played instead.
        if (c.abort_search && style().time.keep_better_aborted_move && c.root_best_index >= 0 &&
            c.root_best_index != c.root_first_index && !is_null_move(pass_move) &&
            c.root_best_score > -MATE_FOUND) {
            d.accepted = pass_move;
            d.accepted_index = c.root_best_index;
            d.accepted_depth = c.iteration_depth;
            d.last = c.root_best_score;
            build_whisper_pv(pos);
            return IterationEnd::Stop;
        }
        return IterationEnd::Next;
    }
    if (c.abort_search && c.root_best_score < d.last - ABORT_TRUST_MARGIN && c.root_best_score > -MATE_FOUND)
        return IterationEnd::Stop;
    if (c.root_best_score == -MATE) return IterationEnd::GiveUp;
    d.changed = !same_move(d.accepted, pass_move);
    d.stable = d.changed ? 0 : d.stable + 1;
    d.accepted = pass_move;
    d.accepted_index = c.root_best_index;
    d.accepted_depth = c.iteration_depth;
    d.last = c.root_best_score;
    build_whisper_pv(pos);
    if (!c.abort_search) c.last_depth = static_cast<signed char>(c.iteration_depth);
    if (c.iteration_depth >= 2) print_pv_line(d.last);
    // The mate is shorter than the depth already searched.
    if (d.last > MATE_FOUND && MATE - c.root_best_score < c.iteration_depth) return IterationEnd::Stop;
    return IterationEnd::Next;
}

// The engine's own search must answer with a move while it has one, even
// when the clock stopped every iteration before it could be accepted (a
// window that never settled, a first move never finished): the best move
// of the last root pass, else the first legal move.
Move fallback_move(Position& pos, const Move& last_pass_move) {
    if (!is_null_move(last_pass_move)) return last_pass_move;
    MoveList moves;
    generate_moves(pos, moves);
    const int n = pos.gen_count;
    for (int i = 0; i < n; ++i)
        if (is_legal_move(pos, moves, i) && root_move_allowed(own_context().root_choice, moves[i])) return moves[i];
    return null_move;
}

// When the search ends, a helper may have finished a deeper iteration than
// any the own thread finished (or one as deep as the own thread's cut-short
// iteration): its move, score and line are then the answer, shown as the
// own thread shows its own iterations. The move is played only when it is
// legal here.
void take_deeper_helper_iteration(Position& pos, SearchContext& c, Deepening& d) {
    if (root_lines > 1 || game_result != InProgress) return;
    const HelperIteration h = deepest_helper_iteration();
    if (h.depth <= c.last_depth || h.depth < d.accepted_depth || is_null_move(h.move)) return;
    MoveList moves;
    generate_moves(pos, moves);
    const int i = h.move_index;
    if (i < 0 || i >= pos.gen_count || !same_move(moves[i], h.move) || !is_legal_move(pos, moves, i)) return;
    d.accepted = h.move;
    d.accepted_index = i;
    d.accepted_depth = h.depth;
    d.last = h.score;
    c.last_depth = static_cast<signed char>(h.depth);
    c.iteration_depth = h.depth;
    c.root_best_score = h.score;
    c.root_best_index = i;
    for (int col = 0; col < h.line_length; ++col) c.pv_table[1][col] = h.line[col];
    c.pv_length[1] = h.line_length;
    build_whisper_pv(pos);
    print_pv_line(d.last);
}

// Iterative deepening with aspiration windows. False when think has to
// answer null_move (input ended a background search, or no root move).
bool deepen(Position& pos, SearchContext& c, Deepening& d, int saved_ep) {
    d.searched = true;
    clear_pv_table(c);
    c.clear_ordering();
    clear_deep_table();
    d.start_ms = clock_ms();
    c.root_best_score = 0;
    Move last_pass_move = null_move;
    // The strong style's helpers search the same root until the loop ends.
    const int depth_limit = time_manager.depth_limit(iteration_limit);
    HelperThreads helpers(pos, depth_limit);
    for (c.iteration_depth = 1; c.iteration_depth <= depth_limit; ++c.iteration_depth) {
        // Depths a helper has already finished come quickly from the shared
        // tables: the own thread goes on from the deepest of them.
        if (const int done = deepest_finished_iteration(); done > c.iteration_depth && done <= depth_limit)
            c.iteration_depth = done;
        d.elapsed_before_last_iteration = elapsed_cs();
        if (!time_manager.iteration_may_start(c.iteration_depth, d.stable, d.changed)) break;

        Aspiration window;
        aspiration_start(window, d.last, variant);
        Move pass_move;
        do {
            pass_move = root_search(pos, c, window.alpha, window.beta, c.iteration_depth);
            if (!is_null_move(pass_move)) last_pass_move = pass_move;
        } while (aspiration_next(window, c.root_best_score, c.abort_search));

        pos.ep_square = saved_ep;
        // A waiting line ends a background search at once; the own search
        // keeps what this iteration gave and then stops.
        bool stop_for_input = false;
        if (input_pending() && c.iteration_depth > 1) {
            if (background_search) return false;
            stop_for_input = !fast_mode;
        }
        const IterationEnd end = accept_iteration(pos, c, d, window, pass_move);
        if (end == IterationEnd::GiveUp) return false;
        if (!c.abort_search) note_finished_iteration(c.iteration_depth);
        // Further lines from the first iteration whose line is shown.
        if (root_lines > 1 && c.iteration_depth >= 2 && !c.first_move_aborted && !window.fail &&
            !c.abort_search && !stop_for_input && !c.root_draw_found)
            search_further_lines(pos, c, c.iteration_depth, d.accepted);
        if (end == IterationEnd::Stop) break;
        // A draw found at the root is the same at every depth.
        if (c.abort_search || stop_for_input || c.root_draw_found) break;
        c.reset_killer_counts();
    }
    helpers.stop();
    if (c.iteration_depth > depth_limit) c.iteration_depth = depth_limit;
    take_deeper_helper_iteration(pos, c, d);
    // A game the root found over (mate, stalemate, a draw) has no move to fall back on.
    if (is_null_move(d.accepted) && !background_search && game_result == InProgress)
        d.accepted = fallback_move(pos, last_pass_move);
    return true;
}

// After the search: the time surplus, a mate the move gives, the server
// lines, and learning.
void finish_think(Position& pos, const SearchContext& c, const Deepening& d) {
    const int s = d.last;
    double elapsed_seconds = 0;
    if (is_null_move(proof_move)) elapsed_seconds = (clock_ms() - d.start_ms) * 0.001;
    int whisper_centis = d.elapsed_before_last_iteration;
    if (!background_search) time_manager.move_done(&whisper_centis);
    if (!background_search) {
        // In losers xboard accepts no claim of a win by checkmate: the
        // mated side concedes or loses on time, so the engine claims none.
        if (s == MATE_IN_ONE && !no_move_loses(1)) game_result = mate_result_for_side_to_move(pos);
        else if (s == -MATE_IN_ONE) game_result = mate_result_against_side_to_move(pos);
    }
    if (post_mode && xboard_mode && !background_search && game_result == InProgress &&
        is_null_move(proof_move) && d.searched) {
        if (s > MATE_FOUND) print_mate_announcement(s);
        if (elapsed_seconds > 0 && variant != Bughouse) print_whisper(s, whisper_centis, elapsed_seconds);
    }
    if (game_result == InProgress && c.last_depth >= 3 && is_null_move(proof_move) &&
        !background_search && variant != Bughouse)
        learn_position(pos, s, d.accepted_index, c.last_depth);
}

}  // namespace

Move think(Position& pos) {
    SearchContext& c = own_context();
    reset_search_stats(c);
    pos.ply = 0;
    c.last_depth = 0;
    c.root_best_index = -1;
    proof_move = null_move;

    if (input_pending() && (analyze_mode || background_search)) return null_move;

    const int saved_ep = pos.ep_square;
    time_manager.start_clock();
    Deepening d;
    d.start_ms = clock_ms();
    {
        MoveList moves;
        if (single_reply(pos, moves)) return moves[0];
    }

    Move book_move = null_move;
    if (book_move_now(pos, &book_move)) {
        play_book_move(book_move);
        return book_move;
    }

    game_phase = compute_game_phase(pos);
    report(LineKind::Note, "%s", phase_name(game_phase));
    plan_the_search();

    root_move_skipped = nullptr;
    const bool decided = proof_search_decides(pos, d);
    const bool answered = decided || deepen(pos, c, d, saved_ep);
    root_move_skipped = nullptr;
    if (!answered) return null_move;
    finish_think(pos, c, d);

    if (variant == Bughouse && !background_search) {
        if (decide_sit(d.last)) return d.accepted;
        if (time_manager.limits.increment_ms != 0 && book_move.to != 0) {
            play_book_move(book_move);
            pos.ep_square = saved_ep;
            return book_move;
        }
    }
    return d.accepted;
}
