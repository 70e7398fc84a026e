#include "frontend/uci.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/holdings.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/numbers.h"
#include "board/position.h"
#include "board/state.h"
#include "board/variant.h"
#include "book/textbook.h"
#include "eval/cache.h"
#include "frontend/loop.h"
#include "frontend/ucioutput.h"
#include "frontend/ucisearch.h"
#include "play/think.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/rootsearch.h"
#include "search/style.h"
#include "search/threads.h"
#include "search/timecontrol.h"

namespace {

constexpr int WORD_SIZE = 128;
constexpr int ERROR_SIZE = 200;
// Share of the Hash memory given to the evaluation cache; the rest holds the
// three transposition tables, whose entries are used together.
constexpr int ECACHE_SHARE_DIVISOR = 12;
constexpr long TT_BYTES_PER_ENTRY = 3 * 20;
constexpr long ECACHE_BYTES_PER_ENTRY = 8;
constexpr long MEGABYTE = 1024L * 1024L;

// Move Overhead: milliseconds the interface loses per move.
constexpr int MOVE_OVERHEAD_DEFAULT = 10;
constexpr int MOVE_OVERHEAD_MAX = 5000;

int hash_mb = 0;             // the Hash option as last set (or as configured)
int own_book = 1;            // OwnBook
int ponder_option = 0;       // Ponder: the interface decides when to ponder
long longest_own_clock = 0;  // centiseconds: the game's base time as far as known

// The last position text that was accepted, replayed when a later one fails.
char last_good_position[UCI_LINE_SIZE] = "startpos";
// The last position line was refused (or dropped): the board holds an older
// position than the interface's, so go answers with no move until a
// position is accepted again.
bool position_refused = false;
// A FEN is far shorter than this.
constexpr int FEN_TEXT_SIZE = 512;

// ---- Words -------------------------------------------------------------

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Copies the next blank-separated word of *s into word and moves *s past
// it; returns false at the end of the text.
bool next_word(const char** s, char* word, int size) {
    const char* p = *s;
    while (is_blank(*p)) ++p;
    if (!*p) {
        *s = p;
        word[0] = 0;
        return false;
    }
    int n = 0;
    while (*p && !is_blank(*p)) {
        if (n < size - 1) word[n++] = *p;
        ++p;
    }
    word[n] = 0;
    *s = p;
    return true;
}

const char* skip_blanks(const char* s) {
    while (is_blank(*s)) ++s;
    return s;
}

void info_error(const char* what, const char* detail) {
    char text[ERROR_SIZE + UCI_LINE_SIZE / 32];
    std::snprintf(text, sizeof text, "error: %s%s%.200s", what, detail[0] ? ": " : "", detail);
    print_uci_string(text);
}

// ---- Identification and options -------------------------------------------

struct VariantName {
    const char* name;
    int variant;
};

constexpr VariantName variant_names[] = {
    {"chess", Normal},       {"crazyhouse", Crazyhouse}, {"bughouse", Bughouse},
    {"giveaway", Suicide},   {"suicide", Suicide},       {"losers", Losers},
};

const char* variant_name_now() {
    for (const VariantName& v : variant_names)
        if (v.variant == variant) return v.name;
    return "chess";
}

void print_identity() {
    std::fputs("id name Torva 8.5.1.Quill.2\n", stdout);
    std::fputs("id author the Torva developers\n", stdout);
    std::printf("option name Hash type spin default %d min %d max %d\n", hash_mb, UCI_HASH_MIN_MB,
                UCI_HASH_MAX_MB);
    std::printf("option name Threads type spin default %d min 1 max %d\n", requested_threads(),
                machine_cores());
    std::printf("option name Ponder type check default %s\n", ponder_option ? "true" : "false");
    std::printf("option name OwnBook type check default %s\n", own_book ? "true" : "false");
    std::printf("option name MultiPV type spin default %d min 1 max %d\n", root_lines, MAX_ROOT_LINES);
    std::printf("option name Move Overhead type spin default %d min 0 max %d\n", time_manager.move_overhead_ms,
                MOVE_OVERHEAD_MAX);
    std::fputs("option name Clear Hash type button\n", stdout);
    std::printf("option name UCI_Variant type combo default %s", variant_name_now());
    for (const VariantName& v : variant_names) std::printf(" var %s", v.name);
    std::printf("\noption name Style type combo default %s var %s var %s\n", style().text,
                CLASSIC_STYLE.text, STRONG_STYLE.text);
    std::fputs("uciok\n", stdout);
}

bool read_check_value(const char* value, int* target) {
    if (strcasecmp(value, "true") == 0) *target = 1;
    else if (strcasecmp(value, "false") == 0) *target = 0;
    else return false;
    return true;
}

void start_position_of_variant() {
    char error[ERROR_SIZE];
    std::snprintf(last_good_position, sizeof last_good_position, "startpos");
    set_uci_position("startpos", error, sizeof error);
    position_refused = false;
}

// The variant, its piece values and its book; the tables and the cache
// hold scores of the old variant and are emptied.
void select_variant(int v) {
    variant = v;
    set_piece_values(v);
    load_text_book();
    clear_hash_tables();
    clear_eval_cache();
    start_position_of_variant();
}

void set_hash_option(const char* value) {
    long mb;
    if (!read_number(value, &mb, WHOLE_NUMBER) || mb < UCI_HASH_MIN_MB || mb > UCI_HASH_MAX_MB)
        return info_error("Hash must be a number of megabytes from 1 to 1024", value);
    if (mb == hash_mb) return;
    hash_mb = static_cast<int>(mb);
    table_sizes_for_megabytes(hash_mb, &tt_entries, &ecache_entries);
    alloc_hash_tables();
    alloc_eval_cache();
}

// Threads beyond the first search only in the strong style.
void set_threads_option(const char* value) {
    long n;
    if (!read_number(value, &n, WHOLE_NUMBER) || n < 1 || n > machine_cores())
        return info_error("Threads must be a number from 1 to the number of processors", value);
    set_requested_threads(static_cast<int>(n));
}

// A spin option: a whole number from min to max, else refused.
void set_spin_option(int* target, const char* value, int min, int max, const char* what) {
    long v;
    if (!read_number(value, &v, WHOLE_NUMBER) || v < min || v > max) return info_error(what, value);
    *target = static_cast<int>(v);
}

// The tables and the evaluation cache emptied, as a fresh engine has them.
void clear_all_tables() {
    clear_hash_tables();
    clear_quiesce_table();
    clear_eval_cache();
}

void set_style_option(const char* value) {
    StyleName name;
    if (!parse_style_name(value, &name)) return info_error("Style must be classic or strong", value);
    select_style(name);
}

void set_variant_option(const char* value) {
    for (const VariantName& v : variant_names) {
        if (strcasecmp(value, v.name) != 0) continue;
        select_variant(v.variant);
        return;
    }
    info_error("unknown UCI_Variant", value);
}

// "setoption name NAME [value VALUE]"; names may hold blanks.
void cmd_setoption(const char* args) {
    char word[WORD_SIZE];
    const char* s = args;
    if (!next_word(&s, word, sizeof word) || std::strcmp(word, "name") != 0)
        return info_error("setoption needs a name", args);
    s = skip_blanks(s);
    const char* value_at = std::strstr(s, " value");
    char name[WORD_SIZE] = "";
    const int name_length = value_at ? static_cast<int>(value_at - s) : static_cast<int>(std::strlen(s));
    std::snprintf(name, sizeof name, "%.*s", name_length, s);
    for (int n = static_cast<int>(std::strlen(name)); n > 0 && is_blank(name[n - 1]); --n) name[n - 1] = 0;
    char value[WORD_SIZE] = "";
    if (value_at) {
        const char* v = skip_blanks(value_at + 6);
        std::snprintf(value, sizeof value, "%s", v);
        for (int n = static_cast<int>(std::strlen(value)); n > 0 && is_blank(value[n - 1]); --n) value[n - 1] = 0;
    }

    if (strcasecmp(name, "Hash") == 0) return set_hash_option(value);
    if (strcasecmp(name, "UCI_Variant") == 0) return set_variant_option(value);
    if (strcasecmp(name, "Style") == 0) return set_style_option(value);
    if (strcasecmp(name, "Threads") == 0) return set_threads_option(value);
    if (strcasecmp(name, "MultiPV") == 0)
        return set_spin_option(&root_lines, value, 1, MAX_ROOT_LINES, "MultiPV must be a number from 1 to 256");
    if (strcasecmp(name, "Move Overhead") == 0)
        return set_spin_option(&time_manager.move_overhead_ms, value, 0, MOVE_OVERHEAD_MAX,
                               "Move Overhead must be a number of milliseconds from 0 to 5000");
    if (strcasecmp(name, "Clear Hash") == 0) return clear_all_tables();
    int* check = nullptr;
    if (strcasecmp(name, "Ponder") == 0) check = &ponder_option;
    else if (strcasecmp(name, "OwnBook") == 0) check = &own_book;
    if (!check) return info_error("unknown option", name);
    if (!read_check_value(value, check)) return info_error("expected true or false", value);
    if (check == &own_book && !own_book) book_line_plies = NO_BOOK_PLIES;
}

// ---- Positions ---------------------------------------------------------------

// The checked FEN on the board, as a game starting there.
void set_up_fen(const CheckedFen& f) {
    Position& pos = game_position();
    set_board_from_checked_fen(pos, f);
    start_game_record();
    book_line_plies = NO_BOOK_PLIES;
}

bool side_not_to_move_in_check() {
    Position& pos = game_position();
    pos.white_to_move ^= 1;
    const bool check = side_in_check(pos) != 0;
    pos.white_to_move ^= 1;
    return check;
}

// Plays the moves of a position command; stops at the first one that is not
// legal (the reason goes to bad_move). A game of any length fits: the record
// forgets its oldest moves when it must.
bool play_moves(const char* s, char* bad_move, int size) {
    Position& pos = game_position();
    char word[WORD_SIZE];
    while (next_word(&s, word, sizeof word)) {
        Move m;
        if (!match_input_move(pos, word, &m)) {
            std::snprintf(bad_move, size, "illegal move %.60s", word);
            return false;
        }
        play_opponent_move(m);
    }
    return true;
}

// The start position or a checked FEN; the text after it is left in *rest.
bool set_up_start(const char* text, const char** rest, char* error, int error_size) {
    Position& pos = game_position();
    char word[WORD_SIZE];
    const char* s = text;
    next_word(&s, word, sizeof word);
    if (std::strcmp(word, "startpos") == 0) {
        new_game_position(pos);
        compute_keys(pos);
        start_game_record();
        *rest = s;
        return true;
    }
    if (std::strcmp(word, "fen") != 0) {
        std::snprintf(error, error_size, "position needs startpos or fen");
        return false;
    }
    const char* moves = std::strstr(s, " moves");
    char fen[FEN_TEXT_SIZE];
    const int fen_length = moves ? static_cast<int>(moves - s) : static_cast<int>(std::strlen(s));
    if (fen_length >= FEN_TEXT_SIZE) {
        std::snprintf(error, error_size, "bad FEN (too long)");
        return false;
    }
    std::snprintf(fen, sizeof fen, "%.*s", fen_length, s);
    CheckedFen f;
    if (const char* why = read_checked_fen(fen, f)) {
        std::snprintf(error, error_size, "bad FEN (%s)", why);
        return false;
    }
    set_up_fen(f);
    if (side_not_to_move_in_check()) {
        std::snprintf(error, error_size, "bad FEN (the side not to move is in check)");
        return false;
    }
    *rest = moves ? moves : s + std::strlen(s);
    return true;
}

// The same text succeeded before, so it succeeds again.
void restore_last_good() {
    char error[ERROR_SIZE];
    static char text[UCI_LINE_SIZE];
    std::snprintf(text, sizeof text, "%s", last_good_position);
    const char* rest = "";
    if (!set_up_start(text, &rest, error, sizeof error)) {
        set_up_start("startpos", &rest, error, sizeof error);
        rest = "";
    }
    char bad[WORD_SIZE];
    char word[WORD_SIZE];
    if (next_word(&rest, word, sizeof word)) play_moves(rest, bad, sizeof bad);
    if (!own_book) book_line_plies = NO_BOOK_PLIES;
}

void cmd_position(const char* args) {
    char error[ERROR_SIZE];
    position_refused = !set_uci_position(args, error, sizeof error);
    if (position_refused) info_error(error, "");
}

// ---- Searching ---------------------------------------------------------------

// What a go line asks for. Clock values are milliseconds.
struct GoRequest {
    long wtime = 0, btime = 0, winc = 0, binc = 0, movestogo = 0;
    long movetime = 0, depth = 0, nodes = 0, mate = 0;
    bool has_wtime = false, has_btime = false, has_movetime = false, has_depth = false;
    bool has_nodes = false, has_mate = false;
    bool infinite = false, ponder = false;
    bool refused = false;  // a value could not be read
    bool searchmoves = false;  // the word came, with or without moves
    Move moves[MAX_MOVES];     // its legal moves, each once
    int move_count = 0;
};

// Values of go beyond this are taken as this (milliseconds: about 115 days,
// the clock limit of the xboard commands), so that no arithmetic on them
// can overflow.
constexpr long GO_VALUE_LIMIT = 10000000000L;
// A go with a value the engine cannot read searches this long at most
// (milliseconds): it must end, and the clock it was meant to give is unknown.
constexpr long SHORT_SEARCH_MS = 100;
constexpr long DAY_MS = 86400000L;
// A move time beyond this (centiseconds: about eleven days) is taken as this.
constexpr long MOVE_TIME_LIMIT_CS = 100000000L;

// A whole decimal number with an optional sign; values too large for the
// engine are saturated, not refused.
bool read_go_number(const char* word, long* value) {
    const char* digits = word + (word[0] == '-' || word[0] == '+');
    if (!*digits) return false;
    for (const char* c = digits; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return read_number(word, value, {-GO_VALUE_LIMIT, GO_VALUE_LIMIT, NumberEnd::Text, NumberOutside::Saturate});
}

// The moves after searchmoves, up to the next word of go: the legal ones
// are kept, the others refused one by one.
void read_searchmoves(const char** s, GoRequest& g, bool (*is_go_word)(const char*)) {
    Position& pos = game_position();
    g.searchmoves = true;
    char word[WORD_SIZE];
    const char* p = *s;
    while (next_word(&p, word, sizeof word) && !is_go_word(word)) {
        *s = p;
        Move m;
        if (!match_input_move(pos, word, &m)) {
            info_error("searchmoves names a move that is not legal here", word);
            continue;
        }
        bool seen = false;
        for (int i = 0; i < g.move_count; ++i) seen = seen || same_move(g.moves[i], m);
        if (!seen && g.move_count < MAX_MOVES) g.moves[g.move_count++] = m;
    }
}

void read_go(const char* args, GoRequest& g) {
    // clock: a negative value is an overdrawn clock, read as 0 (an
    // increment likewise); the other values must not be negative.
    struct NumberWord {
        const char* word;
        long* target;
        bool* given;
        bool clock;
    };
    const NumberWord numbers[] = {
        {"wtime", &g.wtime, &g.has_wtime, true},          {"btime", &g.btime, &g.has_btime, true},
        {"winc", &g.winc, nullptr, true},                 {"binc", &g.binc, nullptr, true},
        {"movestogo", &g.movestogo, nullptr, false},      {"movetime", &g.movetime, &g.has_movetime, false},
        {"depth", &g.depth, &g.has_depth, false},         {"nodes", &g.nodes, &g.has_nodes, false},
        {"mate", &g.mate, &g.has_mate, false},
    };
    static const char* const words[] = {"wtime",    "btime", "winc",  "binc",     "movestogo", "movetime",
                                        "depth",    "nodes", "mate",  "infinite", "ponder",    "searchmoves"};
    auto is_go_word = [](const char* w) {
        for (const char* k : words)
            if (std::strcmp(w, k) == 0) return true;
        return false;
    };
    char word[WORD_SIZE];
    const char* s = args;
    while (next_word(&s, word, sizeof word)) {
        if (std::strcmp(word, "infinite") == 0) { g.infinite = true; continue; }
        if (std::strcmp(word, "ponder") == 0) { g.ponder = true; continue; }
        if (std::strcmp(word, "searchmoves") == 0) { read_searchmoves(&s, g, is_go_word); continue; }
        bool known = false;
        for (const NumberWord& n : numbers) {
            if (std::strcmp(word, n.word) != 0) continue;
            known = true;
            char number[WORD_SIZE];
            long v;
            if (!next_word(&s, number, sizeof number) || !read_go_number(number, &v)) {
                info_error("go needs a number after", word);
                g.refused = true;
            } else if (v < 0 && !n.clock) {
                info_error("go needs a number that is not negative after", word);
                g.refused = true;
            } else {
                *n.target = v < 0 ? 0 : v;
                if (n.given) *n.given = true;
            }
        }
        if (!known) info_error("go does not know", word);
    }
    if (g.has_mate && g.mate == 0) {
        info_error("go mate needs a number of moves from 1 on", "0");
        g.has_mate = false;
        g.refused = true;
    }
    // A go that cannot be read as meant still ends, soon.
    if (g.refused && (!g.has_movetime || g.movetime > SHORT_SEARCH_MS)) {
        g.movetime = SHORT_SEARCH_MS;
        g.has_movetime = true;
    }
}


// The interface's clocks in the limits. The base time of the game is the
// longest own clock seen since ucinewgame; with movestogo the time left is
// spread over the moves to go.
void set_clocks(const GoRequest& g, Limits& l) {
    Position& pos = game_position();
    const long own = pos.white_to_move ? g.wtime : g.btime;
    const bool other_given = pos.white_to_move ? g.has_btime : g.has_wtime;
    const long other = pos.white_to_move ? g.btime : g.wtime;
    const long inc = pos.white_to_move ? g.winc : g.binc;
    const long other_inc = pos.white_to_move ? g.binc : g.winc;
    l.engine_time = own / 10;
    l.opponent_time = other_given ? other / 10 : l.engine_time;
    l.increment_ms = inc < DAY_MS ? inc : DAY_MS;
    l.opponent_increment_ms = other_inc < DAY_MS ? other_inc : DAY_MS;
    if (l.engine_time > longest_own_clock) longest_own_clock = l.engine_time;
    const long base = g.movestogo > 0 ? l.engine_time : longest_own_clock;
    l.moves_to_go = g.movestogo;
    l.base_time = base;
    time_manager.set_surplus(0);
}

// The go's limits. A go without any (no clock, move time, depth, node count
// or mate) searches on the clock the engine last heard of, as the xboard go
// does; only infinite and ponder wait for stop.
void start_limits(const GoRequest& g) {
    Position& pos = game_position();
    const bool clock = pos.white_to_move ? g.has_wtime : g.has_btime;
    const bool limited = clock || g.has_movetime || g.has_depth || g.has_nodes || g.has_mate;
    uci_search = UciSearch{};
    Limits& l = time_manager.limits;
    l.infinite = g.infinite;
    l.ponder = g.ponder;
    l.nodes = g.has_nodes ? (g.nodes > 0 ? g.nodes : 1) : 0;
    l.use_clock = clock || !limited;
    l.opponent_clock_known = true;
    l.safety_net = true;
    l.move_time = 0;
    if (g.has_movetime) {
        const long cs = g.movetime / 10;
        l.move_time = static_cast<int>(cs < 1 ? 1 : cs > MOVE_TIME_LIMIT_CS ? MOVE_TIME_LIMIT_CS : cs);
    }
    if (clock) set_clocks(g, l);
    const long depth = g.depth > 0 ? g.depth : 1;
    l.depth = g.has_depth ? static_cast<int>(depth < MAX_ITERATION ? depth : MAX_ITERATION) : 0;
    l.mate = g.has_mate ? static_cast<int>(g.mate < MAX_ITERATION ? g.mate : MAX_ITERATION) : 0;
}

// After the go: the clocks and the level stay for a later go without
// limits; what held for this go alone goes.
void end_limits() {
    uci_search = UciSearch{};
    Limits& l = time_manager.limits;
    l.infinite = l.ponder = false;
    l.move_time = 0;
    l.depth = l.mate = 0;
    l.nodes = 0;
    l.use_clock = true;
}

// The legal moves, with the capture obligations of the variant (the same
// test the typed moves pass).
int legal_moves(Move* out) {
    Position& pos = game_position();
    MoveList list;
    generate_moves(pos, list);
    const int n = pos.gen_count;
    int count = 0;
    char text[MOVE_TEXT_SIZE];
    for (int i = 0; i < n; ++i) {
        format_coord(text, list[i]);
        Move m;
        if (match_input_move(pos, text, &m) && same_move(m, list[i])) out[count++] = m;
    }
    return count;
}

bool is_legal(const Move& m) {
    MoveList moves;
    const int n = legal_moves(moves);
    for (int i = 0; i < n; ++i)
        if (same_move(moves[i], m)) return true;
    return false;
}

// The root moves of the search: the named ones, or every move when none
// of the named ones is legal. The search does not apply the capture
// obligation of losers itself: a MultiPV search there gets the legal moves
// as its choice.
void set_root_choice(const GoRequest& g) {
    RootChoice& root_choice = own_context().root_choice;
    root_choice.only_count = 0;
    root_choice.taken_count = 0;
    if (g.searchmoves && g.move_count == 0)
        info_error("searchmoves names no legal move: every move is searched", "");
    if (g.move_count > 0) {
        for (int i = 0; i < g.move_count; ++i) root_choice.only[i] = g.moves[i];
        root_choice.only_count = g.move_count;
    } else if (root_lines > 1 && rules().captures_oblige) {
        root_choice.only_count = legal_moves(root_choice.only);
    }
}

// The transposition table's move for the current position, when legal.
bool table_move(Move* out) {
    Position& pos = game_position();
    int score = 0, index = NO_MOVE_INDEX, extend = 0;
    if (probe_hash(pos, own_context().stats, 0, &score, &index, &extend) == HashMiss) return false;
    MoveList list;
    generate_moves(pos, list);
    if (index < 0 || index >= pos.gen_count || index == NO_MOVE_INDEX) return false;
    if (!is_legal(list[index])) return false;
    *out = list[index];
    return true;
}

// A search that gives no move while moves exist (a draw found at the root,
// or a variant whose search has not answered) still owes the interface one.
// Only a move of the root choice (searchmoves) will do.
Move move_to_play(const Move& found) {
    if (!is_null_move(found) && is_legal(found) && root_move_allowed(own_context().root_choice, found)) return found;
    Move m;
    if (table_move(&m) && root_move_allowed(own_context().root_choice, m)) return m;
    MoveList moves;
    const int n = legal_moves(moves);
    for (int i = 0; i < n; ++i)
        if (root_move_allowed(own_context().root_choice, moves[i])) return moves[i];
    return null_move;
}

// The reply the search expects: the line's second move, else the table's.
bool ponder_move(const Move& best, Move* out) {
    Position& pos = game_position();
    pos.ply = 0;
    make_one_move(pos, best);
    bool found = false;
    if (uci_line_length >= 2 && same_move(uci_line[0], best) && is_legal(uci_line[1])) {
        *out = uci_line[1];
        found = true;
    } else {
        found = table_move(out);
    }
    unmake_one_move(pos, best);
    pos.ply = 0;
    return found;
}

void print_bestmove(const Move& best) {
    if (is_null_move(best)) return (void)std::fputs("bestmove 0000\n", stdout);
    char text[MOVE_TEXT_SIZE], reply[MOVE_TEXT_SIZE];
    format_uci_move(text, best);
    Move p;
    if (ponder_move(best, &p)) {
        format_uci_move(reply, p);
        std::printf("bestmove %s ponder %s\n", text, reply);
    } else {
        std::printf("bestmove %s\n", text);
    }
}

// A go after a refused position line: the interface's position is not on
// the board, and any move of the board's would be wrong for it. go infinite
// and go ponder still answer only when told to.
void answer_without_position() {
    print_uci_string("error: no position to search, the last position line was refused");
    uci_wait_for_stop();
    std::fputs("bestmove 0000\n", stdout);
    const bool quit = uci_search.quit != 0;
    end_limits();
    if (quit) shut_down();
}

void cmd_go(const char* args) {
    Position& pos = game_position();
    GoRequest g;
    read_go(args, g);
    start_limits(g);
    if (position_refused) return answer_without_position();
    set_root_choice(g);
    background_search = 0;
    analyze_mode = 0;
    sit_mode = 0;
    game_result = InProgress;
    uci_line_length = 0;
    const Move found = think(pos);
    pos.ply = 0;
    // go infinite and go ponder answer only when told to.
    uci_wait_for_stop();
    print_bestmove(move_to_play(found));
    own_context().root_choice.only_count = 0;
    const bool quit = uci_search.quit != 0;
    end_limits();
    if (quit) shut_down();
}

// ---- The loop ------------------------------------------------------------------

void cmd_uci(const char*) { print_identity(); }
void cmd_isready(const char*) { std::fputs("readyok\n", stdout); }
void cmd_ignore(const char*) {}
void cmd_quit(const char*) { shut_down(); }

void cmd_ucinewgame(const char*) {
    clear_hash_tables();
    book_learn_key = 0;
    longest_own_clock = 0;
    start_position_of_variant();
}

struct UciCommand {
    const char* word;
    void (*handler)(const char* args);
};

constexpr UciCommand uci_commands[] = {
    {"uci", cmd_uci},         {"isready", cmd_isready},       {"setoption", cmd_setoption},
    {"ucinewgame", cmd_ucinewgame}, {"position", cmd_position}, {"go", cmd_go},
    {"stop", cmd_ignore},     {"ponderhit", cmd_ignore},      {"debug", cmd_ignore},
    {"register", cmd_ignore}, {"quit", cmd_quit},
};

void run_uci_line(const char* line, bool too_long) {
    char word[WORD_SIZE];
    const char* s = line;
    if (!next_word(&s, word, sizeof word)) return;
    if (too_long) {
        if (std::strcmp(word, "position") == 0) position_refused = true;
        return info_error("line too long, ignored", word);
    }
    for (const UciCommand& c : uci_commands) {
        if (std::strcmp(word, c.word) != 0) continue;
        c.handler(skip_blanks(s));
        return;
    }
    info_error("unknown command", line);
}

// Lines dropped during a search, where they stood among the kept ones: a
// dropped position leaves the interface's position unknown, and each
// dropped go is still owed a bestmove.
void answer_lost_lines(const UciInput& lost) {
    if (lost.lost_positions > 0) position_refused = true;
    for (int i = 0; i < lost.lost_gos; ++i) {
        print_uci_string("error: a go line was dropped during the search");
        std::fputs("bestmove 0000\n", stdout);
    }
}

}  // namespace

void run_uci_command(const char* line) { run_uci_line(line, false); }

int hash_megabytes_now() {
    const long bytes = static_cast<long>(tt_entries) * TT_BYTES_PER_ENTRY +
                       static_cast<long>(ecache_entries) * ECACHE_BYTES_PER_ENTRY;
    const long mb = (bytes + MEGABYTE / 2) / MEGABYTE;
    return mb < UCI_HASH_MIN_MB ? UCI_HASH_MIN_MB : mb > UCI_HASH_MAX_MB ? UCI_HASH_MAX_MB : static_cast<int>(mb);
}

void table_sizes_for_megabytes(int megabytes, int* tt_out, int* ecache_out) {
    const long bytes = megabytes * MEGABYTE;
    const long ecache_bytes = bytes / ECACHE_SHARE_DIVISOR;
    *ecache_out = static_cast<int>(ecache_bytes / ECACHE_BYTES_PER_ENTRY);
    *tt_out = static_cast<int>((bytes - ecache_bytes) / TT_BYTES_PER_ENTRY);
}

int set_uci_position(const char* text, char* error, int error_size) {
    const char* rest = "";
    if (!set_up_start(text, &rest, error, error_size)) {
        restore_last_good();
        return 0;
    }
    char word[WORD_SIZE];
    const char* s = rest;
    if (next_word(&s, word, sizeof word)) {
        char bad[WORD_SIZE];
        if (std::strcmp(word, "moves") != 0) {
            std::snprintf(error, error_size, "expected moves after the position, not %s", word);
            restore_last_good();
            return 0;
        }
        if (!play_moves(s, bad, sizeof bad)) {
            std::snprintf(error, error_size, "%s", bad);
            restore_last_good();
            return 0;
        }
    }
    game_result = InProgress;
    if (!own_book) book_line_plies = NO_BOOK_PLIES;
    if (text != last_good_position) std::snprintf(last_good_position, sizeof last_good_position, "%s", text);
    return 1;
}

void use_uci_io() {
    set_reporter(&uci_reporter());
    set_input_poll(uci_input_pending);
}

void enter_uci_mode() {
    // The console has just printed its prompt without a line feed.
    if (!xboard_mode) std::fputs("\n", stdout);
    xboard_mode = 0;
    post_mode = 1;
    show_diagram = 0;
    force_mode = 0;
    edit_mode = 0;
    std::signal(SIGINT, SIG_IGN);
    use_uci_io();
    hash_mb = hash_megabytes_now();
    time_manager.move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
    print_identity();
    start_position_of_variant();
}

int run_next_uci_line() {
    static char line[UCI_LINE_SIZE];
    const UciInput input = uci_next_line(line);
    if (input.kind == UciInputEnd) return 0;
    if (input.kind == UciInputLost) answer_lost_lines(input);
    else run_uci_line(line, input.kind == UciInputTooLong);
    return 1;
}

void run_uci_mode() {
    enter_uci_mode();
    while (run_next_uci_line()) {
    }
    shut_down();
}

void start_uci_mode() {
    // run_uci_mode ends a console prompt only outside xboard mode; here the
    // console never started.
    xboard_mode = 1;
    run_uci_mode();
}
