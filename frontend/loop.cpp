#include "frontend/loop.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/attacks.h"
#include "board/diagram.h"
#include "board/holdings.h"
#include "board/makemove.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/report.h"
#include "board/state.h"
#include "board/variant.h"
#include "book/binbook.h"
#include "book/bookpath.h"
#include "book/learn.h"
#include "book/textbook.h"
#include "diag/perft.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "frontend/clock.h"
#include "frontend/commands.h"
#include "frontend/display.h"
#include "frontend/ucisearch.h"
#include "partner/partnerplay.h"
#include "partner/ptell.h"
#include "play/think.h"
#include "proof/dfpn.h"
#include "proof/pnsearch.h"
#include "search/hash.h"
#include "search/output.h"
#include "search/rootsearch.h"
#include "search/context.h"
#include "search/threads.h"
#include "frontend/config.h"
#include "search/timecontrol.h"

int show_diagram = SHOW_DIAGRAM_DEFAULT;
int ponder_enabled = PONDER_DEFAULT;
int keep_hash = 0;
int edit_color = 0;
long think_start = 0;
long think_end = 0;
char input_line[INPUT_LINE_SIZE];

namespace {

// The game's position (game_position()).
Position the_game_position;

// Set when the engine's own search came back without a move while the game
// goes on; the engine then waits for the next line instead of searching the
// same position again and again.
bool engine_passed = false;

void print_move_line(const char* text) {
    if (xboard_mode) std::printf("move %s\n", text);
    else std::printf("\n%s\n", text);
}

void show_board_if_wanted() {
    Position& pos = game_position();
    if (!show_diagram) return;
    char diagram[BOARD_TEXT_SIZE];
    write_board(pos, diagram, 1 - engine_side);
    std::printf("\n%s", diagram);
}

// The book line holds the game's moves from the start position, without
// separators, for as long as the books are consulted.
void extend_book_line(const char* text) {
    if (book_line_plies < BOOK_PLY_LIMIT) {
        if (book_line_plies == 0) book_line[0] = 0;
        size_t used = std::strlen(book_line);
        std::strncat(book_line, text, BOOK_LINE_SIZE - 1 - used);
    }
    book_line_plies += 1;
}

// Makes a game move at ply 0 and records it with the undo record it wrote.
void record_game_move(const Move& m) { record_move(game_record, game_position(), m); }

void play_engine_move(const Move& m) {
    Position& pos = game_position();
    char text[MOVE_TEXT_SIZE] = "";
    bool has_move = !is_null_move(m);
    if (has_move) {
        format_coord(text, m);
        record_game_move(m);
        // In the drop variants the hands must have repeated too: a claim
        // over different hands is a false one.
        if (is_draw_by_repetition(pos, game_record, pos.ply, nullptr) &&
            (!rules().drops || game_position_repeated_with_hands(pos, game_record)))
            game_result = RepetitionDraw;
        else if (pos.fifty_count > FIFTY_MOVE_PLIES) game_result = FiftyMoveDraw;
        pos.ply = 0;
        rebuild_piece_list(pos);
        extend_book_line(text);
    }
    print_statistics_block(pos, think_end - think_start, false);
    if (has_move) print_move_line(text);
    if (has_move) sit_turn_over();
    if (game_result != InProgress) return print_result_line(game_result);
    if (has_move && xboard_mode && variant == Bughouse) partner_reevaluate(pos);
}

void play_typed_move(const Move& m) {
    play_opponent_move(m);
    show_board_if_wanted();
}

bool engine_to_move() {
    Position& pos = game_position();
    return !edit_mode && pos.white_to_move == engine_side && !force_mode && !sit_mode &&
           game_result == InProgress && !engine_passed;
}

// Stage A: the engine searches and plays, or announces the end of the game.
void engine_turn() {
    Position& pos = game_position();
    background_search = 0;
    // A sit spent the clock without a search counting it.
    time_manager.count_waited_time();
    think_start = processor_ms();
    Move m = think(pos);
    think_end = processor_ms();
    pos.ply = 0;
    if (sit_mode) return;

    int r = game_result;
    if (engine_side == 1 && r == BlackMates) return print_result_line(r);
    if (engine_side == 0 && r == WhiteMates) return print_result_line(r);
    if (r == Draw || r == FiftyMoveDraw || r == RepetitionDraw) return print_result_line(r);
    if (is_null_move(m) && game_result == InProgress) engine_passed = true;
    play_engine_move(m);
}

// Nothing is searched while a position is being edited: the board is not
// a position to search yet, and the "." that ends editing must reach the
// command loop rather than the search's status request.
bool wants_background_search() {
    if (game_result != InProgress || edit_mode) return false;
    return sit_mode || (ponder_enabled && !force_mode && game_record.ply > 0) || analyze_mode;
}

// The engine sits on its own turn and knows its clock: the sit ends before
// the flag falls.
bool sitting_on_the_clock() {
    const Position& pos = game_position();
    return sit_mode && !edit_mode && !force_mode && game_result == InProgress &&
           pos.white_to_move == engine_side && sit_time_left() >= 0;
}

// Pieces in the engine's hand.
int own_hand_count(const Position& pos) {
    const int hand = engine_side ? 0 : 1;
    int n = 0;
    for (int p = 1; p < PIECE_CODES; ++p) n += pos.holdings[hand][p];
    return n;
}

void lowercase(char* line) {
    for (; *line; ++line) *line = static_cast<char>(std::tolower(static_cast<unsigned char>(*line)));
}

}  // namespace

Position& game_position() { return the_game_position; }

GameRecord game_record;

namespace {

// The engine's thread reads the loop's record from the start.
[[maybe_unused]] const bool game_record_installed = (thread_record = &game_record, true);

}  // namespace

// ---- The loop's stages ------------------------------------------------------

void run_engine_turn() {
    if (engine_to_move()) engine_turn();
}

int read_next_line() {
    Position& pos = game_position();
    if (xboard_mode) {
        const bool on_clock = sitting_on_the_clock();
        if (on_clock) {
            time_manager.waiting_on_turn();
            if (sit_time_left() == 0) {
                end_sit_on_clock();
                return SIT_ENDED;
            }
            time_manager.set_background_limit(static_cast<int>(sit_time_left()));
        }
        if (wants_background_search()) {
            background_search = 1;
            think(pos);
            background_search = 0;
            pos.ply = 0;
        }
        time_manager.set_background_limit(0);
        if (on_clock && !stdin_wait_byte(sit_time_left())) {
            end_sit_on_clock();
            return SIT_ENDED;
        }
    } else {
        show_board_if_wanted();
        std::fputs("Torva: ", stdout);
    }
    return read_command_line(input_line);
}

// ---- Start-up -------------------------------------------------------------

void select_normal_chess() {
    variant = Normal;
    set_piece_values(Normal);
    for (int p = 0; p < PIECE_CODES; ++p) hand_value[p] = hand_value_default[p];
}

void report_text_book() {
    if (load_text_book()) return;
    report(LineKind::Book, "No .OPN opening book found.");
    report_book_search(text_book_name());
}

void set_up_first_game() {
    Position& pos = game_position();
    new_game_position(pos);
    compute_keys(pos);
    clear_hash_tables();
}

void reset_front_end_state() {
    Position& pos = game_position();
    own_rating = opponent_rating = RATING_DEFAULT;
    show_diagram = SHOW_DIAGRAM_DEFAULT;
    ponder_enabled = PONDER_DEFAULT;
    start_game_record();
    pos.hold_key = HOLD_KEY_START;

    book_learn_key = 0;
    pos.ply = 0;
    keep_hash = 0;
    time_manager.reset();
    reset_level();
    iteration_limit = MAX_ITERATION;
    xboard_mode = 0;
    post_mode = 0;
    force_mode = 0;
    engine_side = 0;
    background_search = 0;
    analyze_mode = 0;
    edit_mode = 0;
    has_partner = 0;
    sit_mode = 0;
    fast_mode = 0;
    game_phase = Opening;
    win_announced = 0;
    perft_depth = PERFT_DEPTH_DEFAULT;
    engine_passed = false;
    reset_command_state();
}

void start_engine(StartFiles files) {
    Position& pos = game_position();
    close_learn_files();
    pn_arena_close();
    dfpn_release_table();
    dfpn_node_budget = 0;
    uci_search = UciSearch{};
    pos = Position{};
    game_record = GameRecord{};
    if (files == StartFiles::Read) read_configuration();
    else use_default_configuration();
    init_zobrist(pos);
    select_normal_chess();
    if (files == StartFiles::Read) {
        report_text_book();
        open_learn_files();
    }
    set_up_first_game();
    reset_front_end_state();
    reset_partner_state();
    reset_partner_reevaluation();
    clear_eval_cache();
    // No helper of an earlier search counted in the node total, and the own
    // context's statistics counted from zero with the evaluation cache's.
    { HelperThreads none(pos, 0); }
    own_context() = SearchContext{};
    reset_search_stats(own_context());
}

void make_io_unbuffered() {
    // Output already written at start-up must leave before the buffer goes.
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

void run_command_loop() {
    for (;;) {
        run_engine_turn();
        const int read = read_next_line();
        if (!read) shut_down();
        if (read != SIT_ENDED) handle_input_line(input_line);
    }
}

void play_opponent_move(const Move& m) {
    Position& pos = game_position();
    char text[MOVE_TEXT_SIZE] = "";
    format_coord(text, m);
    record_game_move(m);
    pos.ply = 0;
    rebuild_piece_list(pos);
    extend_book_line(text);
}

// ---- The loop's helpers ---------------------------------------------------

void handle_input_line(char* line) {
    Position& pos = game_position();
    engine_passed = false;
    if (!edit_mode && looks_like_move(line)) {
        Move m;
        if (match_input_move(pos, line, &m)) play_typed_move(m);
        else std::printf("Illegal move: %s\n", line);
        return;
    }
    if (!std::strstr(line, "setboard")) lowercase(line);
    const int hand_before = own_hand_count(pos);
    run_command(line);
    if (own_hand_count(pos) > hand_before) own_hand_grew();
}

void print_result_line(int result) {
    switch (result) {
        case BlackMates: std::fputs("0-1 {Black Mates}\n", stdout); break;
        case WhiteMates: std::fputs("1-0 {White Mates}\n", stdout); break;
        case FiftyMoveDraw: std::fputs("1/2-1/2 {Fifty move rule}\n", stdout); break;
        case RepetitionDraw: std::fputs("1/2-1/2 {3 fold repetition}\n", stdout); break;
        default: std::fputs("1/2-1/2 {Draw}\n", stdout); break;
    }
}

void start_game_record() {
    restart_record(game_record, game_position());
    game_result = InProgress;
}

void take_back_move() {
    Position& pos = game_position();
    if (!take_back_recorded_move(game_record, pos)) return;
    rebuild_piece_list(pos);
    game_result = InProgress;
}

int game_move_number() { return recorded_plies(game_record); }

void shut_down() {
    close_learn_files();
    free_hash_tables();
    free_eval_cache();
    std::exit(0);
}
