#include "play/think.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/state.h"
#include "book/binbook.h"
#include "book/learn.h"
#include "book/textbook.h"
#include "eval/evaluate.h"
#include "partner/partnerplay.h"
#include "proof/pnsearch.h"
#include "search/hash.h"
#include "search/input.h"
#include "search/ordering.h"
#include "search/output.h"
#include "search/rootsearch.h"
#include "search/search.h"
#include "search/timecontrol.h"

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

const char* phase_name(int phase) {
    if (phase == Middlegame) return "Middlegame phase.\n";
    if (phase == Endgame) return "Endgame phase.\n";
    return "Opening phase.\n";
}

// Legal and the only move generated: played without a search.
bool single_reply(MoveList moves) {
    generate_moves(moves);
    if (gen_count != 1) return false;
    make_move(moves, 0);
    const int legal = move_was_legal(moves, 0);
    unmake_move(moves, 0);
    return legal != 0;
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
    if (!capped && allotted_time > 100) load_learned_positions();
}

int mate_result_for_side_to_move() { return white_to_move ? WhiteMates : BlackMates; }
int mate_result_against_side_to_move() { return white_to_move ? BlackMates : WhiteMates; }

void clear_pv_table() {
    for (auto& row : pv_table)
        for (Move& m : row) m = null_move;
}

}  // namespace

Move think() {
    reset_search_stats();
    ply = 0;
    last_depth = 0;
    root_best_index = -1;
    proof_move = null_move;

    if (input_pending() && (analyze_mode || background_search)) return null_move;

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
        if (book_move.to == 0) book_move = choose_binary_book_move();
        if (book_move.to != 0 && (variant != Bughouse || increment == 0)) {
            print_book_line(book_move);
            add_time_surplus(increment_centis());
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
            if (iteration_depth > 2 && elapsed_before_last_iteration > allotted_time * 2 / 3) break;

            Aspiration window;
            aspiration_start(window, last, variant);
            Move pass_move;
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

            if (!first_move_aborted && !window.fail) {
                if (abort_search && root_best_score < last - ABORT_TRUST_MARGIN &&
                    root_best_score > -MATE_SCORE_THRESHOLD)
                    break;
                if (root_best_score == -MATE) return null_move;
                accepted = pass_move;
                accepted_index = root_best_index;
                last = root_best_score;
                build_whisper_pv();
                if (!abort_search) last_depth = static_cast<signed char>(iteration_depth);
                if (iteration_depth >= 2) print_pv_line(last);
                if (last > MATE_SCORE_THRESHOLD && MATE - root_best_score < iteration_depth) break;
            }
            // A draw found at the root is the same at every depth.
            if (abort_search || stop_for_input || root_draw_found) break;
            reset_killer_counts();
        }
        if (iteration_depth > iteration_limit) iteration_depth = iteration_limit;
    }

    const int s = last;
    double elapsed_seconds = 0;
    if (is_null_move(proof_move)) elapsed_seconds = (clock_ms() - deepening_start_ms) * 0.001;
    int whisper_centis = elapsed_before_last_iteration;
    if (moves_per_control != 0 && !background_search) {
        whisper_centis = elapsed_cs();
        add_time_surplus(static_cast<long long>(allotted_time) - whisper_centis + increment_centis());
    }
    if (!background_search) {
        if (s == MATE_IN_ONE) game_result = mate_result_for_side_to_move();
        else if (s == -MATE_IN_ONE) game_result = mate_result_against_side_to_move();
    }
    if (post_mode && xboard_mode && !background_search && game_result == InProgress &&
        is_null_move(proof_move) && searched) {
        if (s > MATE_SCORE_THRESHOLD) print_mate_announcement(s);
        if (elapsed_seconds > 0 && variant != Bughouse) print_whisper(s, whisper_centis, elapsed_seconds);
    }
    if (game_result == InProgress && last_depth >= 3 && is_null_move(proof_move) &&
        !background_search && variant != Bughouse)
        learn_position(s, accepted_index, last_depth);

    if (variant == Bughouse && !background_search) {
        if (decide_sit(s)) return accepted;
        if (increment != 0 && book_move.to != 0) {
            print_book_line(book_move);
            add_time_surplus(increment_centis());
            ep_square = saved_ep;
            return book_move;
        }
    }
    return accepted;
}
