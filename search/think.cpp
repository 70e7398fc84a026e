/*
 * Chooses the engine's move. think() tries a lone legal reply, then the books, then in suicide and
 * losers the proof search; other variants, and analysis, deepen root_search() one ply at a time.
 * Each iteration opens a window around the last accepted score, and aspiration_next() asks for
 * further passes while the score falls outside. A pass reports through the globals
 * root_best_score, root_best_index, first_move_aborted and abort_search, so they have to be read
 * before the next pass starts.
 */
#include "search/think.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/binbook.h"
#include "book/bookline.h"
#include "book/learn.h"
#include "book/textbook.h"
#include "eval/evaluate.h"
#include "frontend/clock.h"
#include "frontend/flags.h"
#include "partner/partnerplay.h"
#include "proof/pnsearch.h"
#include "search/hash.h"
#include "search/input.h"
#include "search/ordering.h"
#include "search/output.h"
#include "search/search.h"
#include "search/timecontrol.h"

int root_best_score = 0;
int root_best_index = -1;
// 1 when the last pass was cut short within its first legal move and so has no finished score;
// think() then keeps the previous iteration's move.
int first_move_aborted = 0;
// Deepest iteration that was accepted and not cut short; 0 when there was none.
signed char last_depth = 0;
Move proof_move = null_move;
int proof_time_budget = 0;
int iteration_limit = MAX_ITERATION;

namespace {

// Budget of a ponder or analysis search: until input arrives.
constexpr int BACKGROUND_BUDGET = 999999;
// Partner's fast mode caps the own move's budget.
constexpr int FAST_MODE_BUDGET = 70;
// An aborted iteration whose partial best is this much below the last
// score is not trusted.
constexpr int ABORT_TRUST_MARGIN = 50;
constexpr int MATE_SCORE_THRESHOLD = 900000;
constexpr int MATE_IN_ONE = MATE - 2;

// The last root pass found the game drawn by repetition or the fifty-move
// rule before searching.
bool root_draw_found = false;

// The stage tells which window the last pass had, and so how its score is to be read. No stage
// leads back to an earlier one, so an iteration takes at most three passes.
enum AspirationStage : int {
    FirstPass = 0,
    AfterFailLow,
    FullWindowAfterFailLow,
    AfterFailHigh,
    DeepFailLow,
    AfterSecondFailHigh,
};

bool thinking_output_on() { return post_mode || !xboard_mode; }

// Row 1 of the principal variation becomes the root move and the line below.
void root_line_from(const Move& move) { extend_pv(1, move); }

const char* phase_name(int phase) {
    if (phase == Middlegame) return "Middlegame phase.\n";
    if (phase == Endgame) return "Endgame phase.\n";
    return "Opening phase.\n";
}

// Legal and the only move generated: played without a search.
bool single_reply(MoveList moves) {
    generate_moves(moves);
    // gen_count includes moves that may prove illegal, so two generated moves of which one is
    // legal still get a full search.
    if (gen_count != 1) return false;
    make_move(moves, 0);
    const int legal = move_was_legal(moves, 0);
    unmake_move(moves, 0);
    return legal != 0;
}

// Legality is known only once a move is on the board, so each one is made, tested and taken back
// before the answer is returned.
bool has_legal_move(MoveList moves, int count) {
    for (int i = 0; i < count; ++i) {
        make_move(moves, i);
        const int legal = move_was_legal(moves, i);
        unmake_move(moves, i);
        if (legal) return true;
    }
    return false;
}

void set_allotted_time() {
    if (background_search) {
        allotted_time = BACKGROUND_BUDGET;
        load_learned_positions();
        return;
    }
    bool capped = false;
    if (fixed_move_time != 0) {
        allotted_time = fixed_time_budget(fixed_move_time);
    } else if (fast_mode) {
        const int t = allocate_time();
        capped = t > FAST_MODE_BUDGET;
        allotted_time = capped ? FAST_MODE_BUDGET : t;
    } else {
        allotted_time = allocate_time();
    }
    // The unit is that of elapsed_cs(), hundredths of a second. A budget from the fast mode branch
    // is at most 70 and so does not load the learned positions.
    if (!capped && allotted_time > 100) load_learned_positions();
}

void clear_pv_table() {
    for (auto& row : pv_table)
        for (Move& m : row) m = null_move;
}

int mate_result_for_side_to_move() { return white_to_move ? WhiteMates : BlackMates; }
int mate_result_against_side_to_move() { return white_to_move ? BlackMates : WhiteMates; }

}  // namespace

// In normal chess a last score of 20 opens the window -30 to 70; wide is kept for the second pass,
// should that one fail.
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

// Returns 1 when another pass is due with the new alpha and beta, 0 when the iteration is over;
// fail then tells whether its move has to be thrown away. In normal chess with last 20, a first
// score of -40 sets fail and gives the window -390 to -39. A second score of -100 lies inside it,
// clears fail and ends the iteration.
int aspiration_next(Aspiration& a, int score, int aborted) {
    auto window = [&a](int stage, int alpha, int beta) {
        a.stage = stage;
        a.alpha = alpha;
        a.beta = beta;
        return 1;
    };
    // From the second pass on, r is the first pass's score, from which the second window was
    // built. In FirstPass it is not used yet.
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
            // The first pass put the score at r or lower, this one above it. The two disagree, so
            // the full window decides.
            if (score >= r + 1 && !aborted) return window(FullWindowAfterFailLow, -MATE, MATE);
            return 0;
        }
        // Alpha is one below -MATE, the value root_search() starts from, so even a score of -MATE
        // counts as inside the window and clears fail.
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
        // The second pass did not confirm the fail high. With a first score of 80 the window began
        // at 79, and a score of 79 or less drops the iteration.
        if (score <= r - 1 && !aborted) a.fail = 1;
        return 0;
    default:
        return 0;
    }
}

// One pass over the root moves. Returns the best move found, or the null move when the game is
// drawn at the root or no move gave a result; the score is left in root_best_score.
Move root_search(int alpha, int beta, int depth) {
    Move result = null_move;
    ply = 1;
    follow_pv = 1;
    abort_search = 0;
    first_move_aborted = 0;
    // Still -MATE at the end when there is no legal move, which think() answers with a null move.
    root_best_score = -MATE;
    bool no_legal_move = true;
    bool first = true;

    root_draw_found = false;
    if (is_draw_by_repetition()) {
        root_draw_found = true;
        game_result = RepetitionDraw;
        root_best_score = 0;
        pv_length[1] = 0;
        return null_move;
    }
    pv_length[1] = 1;
    const int in_check = side_in_check();
    if (in_check) {
        search_stats.check_extensions += 1;
        depth += 1;
    }

    MoveList moves;
    int scores[MAX_MOVES];
    generate_moves(moves);
    const int count = gen_count;
    // Past the fifty-move limit every line scores as a draw: unless the side
    // to move is mated or stalemated the game is over without a search.
    if (!background_search && fifty_count > 100 && has_legal_move(moves, count)) {
        root_draw_found = true;
        root_best_score = 0;
        pv_length[1] = 0;
        game_result = FiftyMoveDraw;
        return null_move;
    }
    order_moves(moves, scores, count, -1);
    const bool show = thinking_output_on() && iteration_depth >= 2;
    char san[MOVE_TEXT_SIZE] = "";

    for (int i = pick_next_move(scores, count); i >= 0; i = pick_next_move(scores, count)) {
        const Move& move = moves[i];
        // The root move's text has to be written before the move is made.
        if (iteration_depth >= 2) format_san(san, move);
        make_move(moves, i);
        // In a very long game, keys past MAX_GAME_PLY are not recorded, since the index would run
        // off the table.
        if (game_ply + ply - 1 < MAX_GAME_PLY) hash_history[game_ply + ply - 1] = hash_key;
        search_path[ply] = move;
        // The search below works on the same ep_square, so its value after this move is kept and
        // put back before unmake_move().
        const int child_ep = ep_square;
        if (!move_was_legal(moves, i)) {
            unmake_move(moves, i);
            continue;
        }
        search_stats.nodes += 1;

        int s;
        // The first move, and every move of iteration 1, gets the whole window. A later move only
        // has to show whether it beats alpha: with alpha 20 it is searched between 20 and 21.
        if (first || iteration_depth < 2) {
            s = -search(-beta, -alpha, depth - 1, 0);
            if (!abort_search && show) {
                if (s >= beta) {
                    root_line_from(move);
                    print_fail_high(s, san);
                } else if (s <= alpha) {
                    print_fail_low(s, san);
                } else {
                    root_line_from(move);
                    print_pv_line(s);
                }
            }
        } else {
            s = -search(-alpha - 1, -alpha, depth - 1, 0);
            // Recorded before the search is repeated below, so that a stop during the repeat still
            // returns this move.
            if (s > root_best_score && !abort_search) {
                root_best_score = s;
                root_best_index = i;
                result = move;
            }
            if (s > alpha) {
                if (s < beta && !abort_search) {
                    root_line_from(move);
                    print_new_best(s, san);
                    // The narrow search already showed at least s, so the repeat starts from s
                    // instead of alpha.
                    s = -search(-beta, -s, depth - 1, 0);
                }
                if (s >= beta && !abort_search) print_fail_high(s, san);
            }
        }

        // A pass cut short leaves a score of nothing: it counts only for
        // moves whose search finished.
        if (abort_search) {
            if (first) first_move_aborted = 1;
        } else if (s > root_best_score) {
            root_best_score = s;
            root_best_index = i;
            result = move;
        }
        no_legal_move = false;
        ep_square = child_ep;
        unmake_move(moves, i);
        if (abort_search) return result;

        // Raising alpha makes the next moves beat this one: after a score of 45 they are tried
        // between 45 and 46. At beta the remaining moves are skipped, and aspiration_next()
        // decides on a wider window.
        if (s > alpha) {
            update_killers(1, move);
            add_history(move, depth);
            result = move;
            root_best_index = i;
            alpha = root_best_score = s;
            root_line_from(move);
            if (s >= beta) return result;
            if (post_mode && iteration_depth >= 2) print_pv_line(s);
        }
        first = false;
    }

    if (no_legal_move) {
        if (!background_search) {
            // In suicide a side without a move has won, so it is entered as the mating side.
            if (variant == Suicide) game_result = mate_result_for_side_to_move();
            else if (in_check) game_result = mate_result_against_side_to_move();
            else game_result = Draw;
        }
        return result;
    }
    return result;
}

// Returns the move to play, or the null move when there is none to give, as when input stops a
// background search.
Move think() {
    reset_search_stats();
    ply = 0;
    last_depth = 0;
    root_best_index = -1;
    proof_move = null_move;

    if (input_pending() && (analyze_mode || background_search)) return null_move;

    // The search changes ep_square, so the root's value is kept to be restored after each
    // iteration.
    const int saved_ep = ep_square;
    start_search_clock();
    long long deepening_start_ms = clock_ms();
    {
        MoveList moves;
        if (single_reply(moves)) return moves[0];
    }

    Move book_move = null_move;
    if (book_line_plies < BOOK_PLY_LIMIT && !analyze_mode && !background_search) {
        book_move = choose_text_book_move();
        // A target square of 0 means that the book had no move.
        if (book_move.to == 0) book_move = choose_binary_book_move();
        // In bughouse with an increment the book move waits: the search runs first to give
        // decide_sit() a score, and the book move is played at the end unless the engine sits.
        if (book_move.to != 0 && (variant != Bughouse || increment == 0)) {
            print_book_line(book_move);
            time_surplus += static_cast<int>(100 * increment);
            return book_move;
        }
    }

    game_phase = compute_game_phase();
    std::fputs(phase_name(game_phase), stdout);
    set_allotted_time();

    Move accepted = null_move;
    int accepted_index = -1;
    int last = 0;
    int elapsed_before_last_iteration = 0;
    bool searched = false;
    if (variant == Suicide || variant == Losers) {
        if (!background_search) {
            // The proof search gets its budget through this global and leaves its choice in
            // proof_move, so the budget has to be set before the call.
            proof_time_budget = allotted_time;
            prove_position();
        }
        if (!analyze_mode) accepted = proof_move;
    }

    if (!((variant == Suicide || variant == Losers) && !analyze_mode)) {
        searched = true;
        clear_pv_table();
        clear_ordering_tables();
        clear_deep_table();
        deepening_start_ms = clock_ms();
        root_best_score = 0;
        for (iteration_depth = 1; iteration_depth <= iteration_limit; ++iteration_depth) {
            elapsed_before_last_iteration = elapsed_cs();
            // With 300 allotted, no iteration past the second starts once more than 200 is spent,
            // as it would probably be cut short.
            if (iteration_depth > 2 && elapsed_before_last_iteration > allotted_time * 2 / 3) break;

            Aspiration window;
            aspiration_start(window, last, variant);
            Move pass_move;
            // Each pass overwrites the move and score of the one before, so only the last pass of
            // an iteration counts.
            do {
                pass_move = root_search(window.alpha, window.beta, iteration_depth);
            } while (aspiration_next(window, root_best_score, abort_search));

            ep_square = saved_ep;
            // A waiting line ends a background search at once; the own
            // search keeps what this iteration gave and then stops.
            bool stop_for_input = false;
            if (input_pending() && iteration_depth > 1) {
                if (background_search) return null_move;
                stop_for_input = !fast_mode;
            }

            // If the first move was not finished or the window ended in a fail, nothing is taken
            // over and the earlier accepted move stands.
            if (!first_move_aborted && !window.fail) {
                // With a last score of 30, a partial best below -20 is dropped, unless it is a
                // mate against the side to move, which is believed however far the score fell.
                if (abort_search && root_best_score < last - ABORT_TRUST_MARGIN &&
                    root_best_score > -MATE_SCORE_THRESHOLD)
                    break;
                if (root_best_score == -MATE) return null_move;
                accepted = pass_move;
                // Kept beside the move because a later pass that is thrown away still changes
                // root_best_index.
                accepted_index = root_best_index;
                last = root_best_score;
                build_whisper_pv();
                if (!abort_search) last_depth = static_cast<signed char>(iteration_depth);
                if (iteration_depth >= 2) print_pv_line(last);
                // MATE minus the score is the distance to the mate: at MATE - 4 the loop ends from
                // iteration 5 on, when the search has already looked past the mate.
                if (last > MATE_SCORE_THRESHOLD && MATE - root_best_score < iteration_depth) break;
            }
            // A draw found at the root is the same at every depth.
            if (abort_search || stop_for_input || root_draw_found) break;
            reset_killer_counts();
        }
        // A loop that ran to its end leaves the counter one past the limit.
        if (iteration_depth > iteration_limit) iteration_depth = iteration_limit;
    }

    const int s = last;
    double elapsed_seconds = 0;
    if (is_null_move(proof_move)) elapsed_seconds = (clock_ms() - deepening_start_ms) * 0.001;
    int whisper_centis = elapsed_before_last_iteration;
    if (moves_per_control != 0 && !background_search) {
        whisper_centis = elapsed_cs();
        // Unspent time is carried over: 500 allotted, 320 used and an increment of 2 add 380.
        // Overspending lowers the surplus.
        time_surplus += allotted_time - whisper_centis + static_cast<int>(100 * increment);
    }
    if (!background_search) {
        // Has to come before the output and learning below, which require a game still in
        // progress.
        if (s == MATE_IN_ONE) game_result = mate_result_for_side_to_move();
        else if (s == -MATE_IN_ONE) game_result = mate_result_against_side_to_move();
    }
    if (post_mode && xboard_mode && !background_search && game_result == InProgress &&
        is_null_move(proof_move) && searched) {
        if (s > MATE_SCORE_THRESHOLD) print_mate_announcement(s);
        if (elapsed_seconds > 0 && variant != Bughouse) print_whisper(s, whisper_centis, elapsed_seconds);
    }
    // Only a score from at least three finished iterations of the engine's own search is learned,
    // not one beside a proof move.
    if (game_result == InProgress && last_depth >= 3 && is_null_move(proof_move) &&
        !background_search && variant != Bughouse)
        learn_position(s, accepted_index, last_depth);

    if (variant == Bughouse && !background_search) {
        if (decide_sit(s)) return accepted;
        if (increment != 0 && book_move.to != 0) {
            print_book_line(book_move);
            time_surplus += static_cast<int>(100 * increment);
            ep_square = saved_ep;
            return book_move;
        }
    }
    return accepted;
}
