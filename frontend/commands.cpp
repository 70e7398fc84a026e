#include "frontend/commands.h"

#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/holdings.h"
#include "board/movegen.h"
#include "board/fen.h"
#include "board/numbers.h"
#include "board/position.h"
#include "board/state.h"
#include "book/binbook.h"
#include "book/bookbuild.h"
#include "book/textbook.h"
#include "diag/epdtest.h"
#include "diag/perft.h"
#include "diag/speed.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "frontend/clock.h"
#include "frontend/config.h"
#include "frontend/display.h"
#include "frontend/loop.h"
#include "frontend/uci.h"
#include "partner/partnerplay.h"
#include "partner/ptell.h"
#include "play/think.h"
#include "proof/pnsearch.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/rootsearch.h"
#include "search/style.h"
#include "search/threads.h"
#include "search/timecontrol.h"

namespace {

// The number the last readable ping carried.
int last_ping = 0;

// A command's argument text from a fixed offset; a line too short to reach
// the offset has an empty argument.
const char* argument_at(const char* line, size_t offset) {
    return std::strlen(line) >= offset ? line + offset : "";
}

// One decimal number as "%ld" would read it, leading blanks skipped; an
// out-of-range number counts as unreadable. *rest (when given) is the text
// after the number.
bool read_long(const char* text, long* value, const char** rest) {
    return read_number(text, value, {}, rest);
}

double qnode_percentage() {
    const SearchStats& s = own_context().stats;
    return s.nodes ? 100.0 * static_cast<double>(s.qnodes) / s.nodes : 0.0;
}

void print_nps_line() {
    const long elapsed = think_end - think_start;
    const long nodes = own_context().stats.nodes;
    if (elapsed > 0) std::printf("NPS: %ld\n", static_cast<long>(nodes / (elapsed * 0.001)));
    else std::fputs("NPS: N/A\n", stdout);
}

// A variant other than the one the evaluation cache was filled under makes
// its entries meaningless.
void select_normal_values(int previous_variant) {
    set_piece_values(Normal);
    variant = Normal;
    if (previous_variant != Normal) clear_eval_cache();
}

// ---- Mode and interface commands ----------------------------------------

void cmd_quit(const char*) { shut_down(); }

void cmd_exit(const char*) {
    if (!analyze_mode) shut_down();
    analyze_mode = 0;
    background_search = 0;
    time_manager.stop_now();
}

void cmd_diagram(const char*) { show_diagram = !show_diagram; }

void cmd_xboard(const char*) {
    xboard_mode = 1;
    time_manager.limits.opponent_clock_known = true;
    show_diagram = !show_diagram;
    std::signal(SIGINT, SIG_IGN);
    std::fputs("\ntellics set f5 crazyhouse\n", stdout);
}

void cmd_uci(const char*) { run_uci_mode(); }

void cmd_nodes(const char*) {
    std::printf("Number of nodes: %ld (%0.2f%% qnodes)\n", own_context().stats.nodes, qnode_percentage());
}

void cmd_nps(const char*) { print_nps_line(); }

void cmd_post(const char*) { post_mode = xboard_mode ? 1 : !post_mode; }
void cmd_nopost(const char*) { post_mode = 0; }
void cmd_nothing(const char*) {}
void cmd_hard(const char*) { ponder_enabled = 1; }
void cmd_easy(const char*) { ponder_enabled = 0; }

// Handing the move to the other side is no move a take-back could undo: the
// position becomes the start of a new game record, and the en-passant
// square, which belonged to the side that had the move, goes.
void set_side_to_move(int white) {
    Position& pos = game_position();
    if (pos.white_to_move == white) return;
    pos.white_to_move = white;
    pos.ep_square = 0;
    start_game_record();
}

void cmd_white(const char*) {
    set_side_to_move(1);
    engine_side = 0;
}

void cmd_black(const char*) {
    set_side_to_move(0);
    engine_side = 1;
}

void cmd_force(const char*) { force_mode = 1; }

void cmd_go(const char*) {
    Position& pos = game_position();
    engine_side = pos.white_to_move;
    force_mode = 0;
}

// Analysis runs until the next line arrives, which only a protocol-mode
// search watches for: at the console the mode is set but nothing searches,
// since a search there could not be stopped.
void cmd_analyze(const char*) {
    Position& pos = game_position();
    analyze_mode = 1;
    if (!xboard_mode || edit_mode) return;
    background_search = 1;
    think(pos);
    pos.ply = 0;
    background_search = 0;
}

void cmd_fritz(const char*) { keep_hash = 1; }

void cmd_ping(const char* line) {
    long number;
    if (read_long(argument_at(line, 5), &number, nullptr) && number >= INT_MIN && number <= INT_MAX)
        last_ping = static_cast<int>(number);
    std::printf("pong %d\n", last_ping);
}

void cmd_protover(const char*) {
    std::fputs("feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1\n", stdout);
    std::fputs("feature draw=0 sigint=0 sigterm=0 reuse=1 analyze=1\n", stdout);
    std::fputs("feature myname=\"Torva 8.5.1.Quill.2\"\n", stdout);
    std::fputs("feature variants=\"normal,bughouse,crazyhouse,suicide,giveaway,losers\"\n", stdout);
    // The strong style searches on the cores it is given and sizes its
    // tables to the memory it is given.
    if (style().strong) std::fputs("feature smp=1 memory=1\n", stdout);
    std::fputs("feature colors=1 ics=0 name=0 done=1\n", stdout);
}

void cmd_rejected(const char*) {
    std::fputs("Interface does not support a required feature...expect trouble.\n", stdout);
}

void cmd_warranty(const char*) { print_warranty(); }
void cmd_distribution(const char*) { print_distribution(); }
void cmd_help(const char*) { print_help(); }

// ---- Game and position commands -----------------------------------------

// What new and reset share: normal chess from the initial position, the
// engine playing black, an empty game record.
void start_fresh_game(bool clear_tables) {
    Position& pos = game_position();
    select_normal_values(variant);
    new_game_position(pos);
    compute_keys(pos);
    if (clear_tables) {
        clear_hash_tables();
        load_text_book();
    }
    force_mode = 0;
    time_manager.limits.move_time = 0;
    engine_side = 0;
    start_game_record();
    book_learn_key = 0;
    own_rating = opponent_rating = RATING_DEFAULT;
}

void cmd_new(const char*) {
    Position& pos = game_position();
    if (xboard_mode) std::fputs("tellics set 1 Torva 8.5.1.Quill.2 (5-11-2006)\n", stdout);
    if (analyze_mode) {
        // The analysis goes on from the new position, so its keys must
        // describe that position.
        new_game_position(pos);
        compute_keys(pos);
        start_game_record();
        return;
    }
    start_fresh_game(!keep_hash);
    reset_partner_state();
    reset_partner_reevaluation();
    win_announced = 0;
}

// Unlike new, reset always clears the tables and leaves the partner state,
// the hand values and sit mode alone.
void cmd_reset(const char*) { start_fresh_game(true); }

struct VariantKeyword {
    const char* word;
    int variant;
};

// The first keyword found in the line decides.
constexpr VariantKeyword variant_keywords[] = {
    {"normal", Normal},   {"crazyhouse", Crazyhouse}, {"bughouse", Bughouse},
    {"suicide", Suicide}, {"giveaway", Suicide},      {"losers", Losers},
};

// Moves made under one variant's rules cannot be taken back under
// another's (captures fill the hand only in crazyhouse), so a change of
// variant starts a new game record from the current position.
void cmd_variant(const char* line) {
    Position& pos = game_position();
    const int previous = variant;
    for (const VariantKeyword& k : variant_keywords) {
        if (!std::strstr(line, k.word)) continue;
        variant = k.variant;
        set_piece_values(variant);
        load_text_book();
        break;
    }
    // Material is counted in the piece values of the variant in force.
    rebuild_piece_list(pos);
    const uint32_t incremental_key = pos.hash_key;
    compute_keys(pos);
    if (variant != previous) {
        start_game_record();
    } else {
        // The recomputed key differs from the incremental one by a constant,
        // so the same change applied to the game's history keeps
        // repetitions and take-backs exact.
        const uint32_t change = incremental_key ^ pos.hash_key;
        shift_record_keys(game_record, change);
    }
    // Suicide generation leaves its captures-only answer behind; in any
    // other variant that flag is an order and would hide the quiet moves.
    clear_hash_tables();
    clear_eval_cache();
}

void report_illegal_position(const char* why) {
    if (xboard_mode) std::printf("tellusererror Illegal position: %s\n", why);
    else std::printf("Illegal position: %s.\n", why);
}

constexpr const char* SURPLUS_KING = "more than one king of a colour";

// A set-up position starts a game of its own: the earlier moves cannot be
// taken back into it. A position with two kings of a colour has no king to
// protect and is refused; the previous position stays.
void cmd_setboard(const char* line) {
    Position& pos = game_position();
    PositionSnapshot previous;
    save_position(pos, previous);
    set_board_from_fen(pos, argument_at(line, 9));
    if (has_surplus_king(pos)) {
        restore_position(pos, previous);
        report_illegal_position(SURPLUS_KING);
        return;
    }
    compute_keys(pos);
    start_game_record();
}

void cmd_holding(const char* line) {
    Position& pos = game_position();
    parse_holding_command(pos, line);
}

void cmd_undo(const char*) {
    std::printf("Move number : %d\n", game_move_number());
    take_back_move();
}

void cmd_remove(const char*) {
    if (game_record.ply < 2) return;
    take_back_move();
    take_back_move();
}

void cmd_rating(const char* line) {
    long own, opponent;
    const char* rest = nullptr;
    if (read_long(argument_at(line, 7), &own, &rest)) {
        own_rating = own;
        if (read_long(rest, &opponent, nullptr)) opponent_rating = opponent;
    }
    if (own_rating == 0) own_rating = RATING_DEFAULT;
    if (opponent_rating == 0) opponent_rating = RATING_DEFAULT;
}

void cmd_result(const char* line) {
    if (!learn_on_result) return;
    const char* text = argument_at(line, 7);
    if (std::strstr(text, "1-0")) learn_from_result(engine_side == 1 ? 1 : 0);
    else if (std::strstr(text, "0-1")) learn_from_result(engine_side == 0 ? 1 : 0);
    else if (std::strstr(text, "1/2-1/2")) learn_from_result(2);
}

// ---- Edit mode -------------------------------------------------------------

// The position as it was when editing began, for an edit that ends in a
// position that has to be refused.
PositionSnapshot before_edit;

// Every edit line leaves a position the commands can walk: piece list,
// material, king squares and keys in step with the board. Moves made before
// the edit cannot be taken back into the edited board.
void sync_edited_position() {
    Position& pos = game_position();
    rebuild_piece_list(pos);
    compute_keys(pos);
    start_game_record();
}

void cmd_edit(const char*) {
    Position& pos = game_position();
    if (!edit_mode) save_position(pos, before_edit);
    edit_mode = 1;
    edit_color = 0;
    start_game_record();
}

// Back to play with the edited position as the start of the game; the books
// stay closed for the rest of it.
void cmd_leave_edit(const char*) {
    Position& pos = game_position();
    edit_mode = 0;
    if (has_surplus_king(pos)) {
        restore_position(pos, before_edit);
        report_illegal_position(SURPLUS_KING);
    }
    if (pos.white_king_square == E1) pos.white_castled = 0;
    if (pos.black_king_square == E8) pos.black_castled = 0;
    std::memset(book_line, 0, sizeof book_line);
    clear_hash_tables();
    book_line_plies = NO_BOOK_PLIES;
    pos.ep_square = 0;
    game_record.ply = 0;
    compute_keys(pos);
    start_game_record();
    rebuild_piece_list(pos);
}

void cmd_edit_colour(const char*) { edit_color = !edit_color; }

void cmd_edit_clear(const char*) {
    Position& pos = game_position();
    clear_board(pos);
    sync_edited_position();
}

void cmd_edit_place(const char* line) {
    Position& pos = game_position();
    edit_place_piece(pos, edit_color, line[0], line[1], line[2]);
    sync_edited_position();
}

// ---- Diagnostic and tool commands -----------------------------------------

void cmd_perft(const char* line) {
    Position& pos = game_position();
    perft_command(pos, line);
}

// The suite leaves its last position on the board: a game of its own.
void cmd_test(const char*) {
    Position& pos = game_position();
    run_epd_test(pos, ask_user);
    start_game_record();
}

void cmd_speed(const char*) {
    Position& pos = game_position();
    speed_command(pos);
}

void cmd_book(const char*) {
    Position& pos = game_position();
    build_binary_book(pos, ask_user);
}

void cmd_prove(const char*) {
    Position& pos = game_position();
    char answer[INPUT_LINE_SIZE];
    std::fputs("\nMax time to search (s): ", stdout);
    time_manager.start_clock();
    read_command_line(answer);
    long seconds;
    if (!read_long(answer, &seconds, nullptr) || seconds < 0) seconds = 0;
    // A budget longer than the clock can count is as good as no limit.
    if (seconds > INT_MAX / 100) seconds = INT_MAX / 100;
    time_manager.set_proof_budget(static_cast<int>(seconds) * 100);
    std::fputs("\n", stdout);
    prove_position(pos);
    // Like think, the proof search leaves ply at its root's 1; between
    // commands game moves are made at ply 0.
    pos.ply = 0;
}

void cmd_partner(const char* line) { partner_command(line); }
void cmd_ptell(const char* line) { interpret_ptell(argument_at(line, 6)); }

void cmd_time(const char* line) { time_command(line); }
void cmd_otim(const char* line) { otim_command(line); }
void cmd_level(const char* line) { level_command(line); }
void cmd_st(const char* line) { st_command(line); }

void cmd_unknown(const char* line) {
    if (!xboard_mode) std::printf("Illegal move: %s\n", line);
}

// "cores N": the threads of the strong style's searches (1 up to the
// machine's processors). The classic style knows no such command.
void cmd_cores(const char* line) {
    if (!style().strong) return cmd_unknown(line);
    long n;
    if (read_long(argument_at(line, 6), &n, nullptr) && n >= 1)
        set_requested_threads(n > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : static_cast<int>(n));
}

// "memory N": megabytes for the tables, which are allocated anew at that
// size (as the UCI Hash option does). The classic style knows no such command.
void cmd_memory(const char* line) {
    if (!style().strong) return cmd_unknown(line);
    long mb;
    if (!read_long(argument_at(line, 7), &mb, nullptr) || mb < 1) return;
    if (mb > UCI_HASH_MAX_MB) mb = UCI_HASH_MAX_MB;
    table_sizes_for_megabytes(static_cast<int>(mb), &tt_entries, &ecache_entries);
    alloc_hash_tables();
    alloc_eval_cache();
}

// ---- The table ---------------------------------------------------------------

enum class MatchKind {
    Exact,          // the whole line is the word
    Prefix,         // the line starts with the word's first length characters
    EditPrefix,     // as Prefix, only in edit mode
    EditPlacement,  // in edit mode: letter, letter, digit
    Anything,       // the last row takes whatever is left
};

struct Command {
    const char* word;
    MatchKind kind;
    int length;
    void (*handler)(const char* line);
};

constexpr Command command_table[] = {
    {"quit", MatchKind::Exact, 0, cmd_quit},
    {"exit", MatchKind::Exact, 0, cmd_exit},
    {"diagram", MatchKind::Exact, 0, cmd_diagram},
    {"d", MatchKind::Exact, 0, cmd_diagram},
    {"perft", MatchKind::Prefix, 5, cmd_perft},
    {"new", MatchKind::Exact, 0, cmd_new},
    {"xboard", MatchKind::Exact, 0, cmd_xboard},
    {"uci", MatchKind::Exact, 0, cmd_uci},
    {"nodes", MatchKind::Exact, 0, cmd_nodes},
    {"nps", MatchKind::Exact, 0, cmd_nps},
    {"post", MatchKind::Exact, 0, cmd_post},
    {"nopost", MatchKind::Exact, 0, cmd_nopost},
    {"random", MatchKind::Exact, 0, cmd_nothing},
    {"hard", MatchKind::Exact, 0, cmd_hard},
    {"easy", MatchKind::Exact, 0, cmd_easy},
    {"?", MatchKind::Exact, 0, cmd_nothing},
    {"white", MatchKind::Exact, 0, cmd_white},
    {"black", MatchKind::Exact, 0, cmd_black},
    {"force", MatchKind::Exact, 0, cmd_force},
    {"go", MatchKind::Exact, 0, cmd_go},
    {"time", MatchKind::Prefix, 4, cmd_time},
    {"otim", MatchKind::Prefix, 4, cmd_otim},
    {"level", MatchKind::Prefix, 5, cmd_level},
    {"rating", MatchKind::Prefix, 6, cmd_rating},
    {"holding", MatchKind::Prefix, 7, cmd_holding},
    {"variant", MatchKind::Prefix, 7, cmd_variant},
    {"analyze", MatchKind::Prefix, 7, cmd_analyze},
    {"undo", MatchKind::Prefix, 4, cmd_undo},
    {"remove", MatchKind::Prefix, 5, cmd_remove},
    {"edit", MatchKind::Prefix, 4, cmd_edit},
    {".", MatchKind::EditPrefix, 1, cmd_leave_edit},
    {"c", MatchKind::EditPrefix, 1, cmd_edit_colour},
    {"#", MatchKind::EditPrefix, 1, cmd_edit_clear},
    {"", MatchKind::EditPlacement, 0, cmd_edit_place},
    {"partner", MatchKind::Prefix, 7, cmd_partner},
    {"ptell", MatchKind::Prefix, 5, cmd_ptell},
    {"test", MatchKind::Prefix, 4, cmd_test},
    {"st", MatchKind::Prefix, 2, cmd_st},
    {"book", MatchKind::Prefix, 4, cmd_book},
    {"speed", MatchKind::Prefix, 5, cmd_speed},
    {"result", MatchKind::Prefix, 6, cmd_result},
    {"prove", MatchKind::Prefix, 5, cmd_prove},
    {"proof", MatchKind::Prefix, 5, cmd_prove},  // the name the help screen gives it
    {"ping", MatchKind::Prefix, 4, cmd_ping},
    {"cores", MatchKind::Prefix, 5, cmd_cores},
    {"memory", MatchKind::Prefix, 6, cmd_memory},
    {"fritz", MatchKind::Prefix, 5, cmd_fritz},
    {"reset", MatchKind::Prefix, 5, cmd_reset},
    {"setboard", MatchKind::Prefix, 8, cmd_setboard},
    {".", MatchKind::Prefix, 1, cmd_nothing},
    {"protover 2", MatchKind::Prefix, 10, cmd_protover},
    {"accepted", MatchKind::Prefix, 8, cmd_nothing},
    {"rejected", MatchKind::Prefix, 8, cmd_rejected},
    {"warranty", MatchKind::Prefix, 8, cmd_warranty},
    {"distribution", MatchKind::Prefix, 12, cmd_distribution},
    {"help", MatchKind::Exact, 0, cmd_help},
    {"", MatchKind::Anything, 0, cmd_unknown},
};

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool matches(const Command& c, const char* line) {
    switch (c.kind) {
        case MatchKind::Exact: return std::strcmp(line, c.word) == 0;
        case MatchKind::Prefix: return std::strncmp(line, c.word, c.length) == 0;
        case MatchKind::EditPrefix: return edit_mode && std::strncmp(line, c.word, c.length) == 0;
        case MatchKind::EditPlacement:
            return edit_mode && is_letter(line[0]) && is_letter(line[1]) && is_digit(line[2]);
        case MatchKind::Anything: return true;
    }
    return false;
}

}  // namespace

void run_command(const char* line) {
    for (const Command& c : command_table) {
        if (!matches(c, line)) continue;
        c.handler(line);
        return;
    }
}

void reset_command_state() { edit_color = 0; }
