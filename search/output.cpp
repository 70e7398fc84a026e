#include "search/output.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/report.h"
#include "board/state.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/rootsearch.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/timecontrol.h"

char whisper_pv[WHISPER_PV_SIZE];

namespace {

// Moves shown after the principal variation, counting the first one.
constexpr int HASH_LINE_MOVES = 6;

// Text for a line: appends stop at the last whole piece that fits.
struct LineText {
    char* text;
    int capacity;
    int length;

    bool append(const char* piece) {
        int n = static_cast<int>(std::strlen(piece));
        if (length + n >= capacity) return false;
        std::memcpy(text + length, piece, n + 1);
        length += n;
        return true;
    }
};

// Writing SAN makes the move and, for a check, each reply: the plies they
// use must still be inside the per-ply tables.
bool room_for_text(Position& pos) {
    return pos.ply <= LAST_EXPANDING_PLY - 1;
}

void print_prefix_into(LineText& line, int score) {
    char prefix[80];
    std::snprintf(prefix, sizeof prefix, "%2d %7ld %5ld %8ld  ", own_context().iteration_depth,
                  static_cast<long>(score), static_cast<long>(elapsed_cs()),
                  searched_nodes());
    line.append(prefix);
}

// The root move counts as made when its piece has left the from square (a
// drop: when its target is occupied).
bool root_move_on_board(Position& pos, const Move& m) {
    if (is_null_move(m)) return false;
    return m.from == 0 ? pos.board[m.to] != Empty : pos.board[m.from] == Empty;
}

// Plays the line of row 1 from column 1 while writing it; returns how many
// moves were made (to be taken back by take_back_line).
int write_root_line(Position& pos, LineText& line) {
    const SearchContext& own = own_context();
    int made = 0;
    char san[MOVE_TEXT_SIZE + 2];
    for (int c = 1; c < own.pv_length[1] && room_for_text(pos); ++c) {
        const Move& m = own.pv_table[1][c];
        format_san(pos, san, m);
        std::strcat(san, " ");
        if (!line.append(san)) break;
        make_one_move(pos, m);
        made += 1;
    }
    return made;
}

// A line cut short (no room left in the text or the per-ply tables) ends
// there: a hash move after it would pose as the next move of the line.
bool whole_line_written(int made) { return made >= own_context().pv_length[1] - 1; }

void take_back_line(Position& pos, int made) {
    for (int c = made; c >= 1; --c) unmake_one_move(pos, own_context().pv_table[1][c]);
}

// The first move of the hash continuation and, below it, the rest.
void append_hash_continuation(Position& pos, char* text, int capacity) {
    append_hash_line(pos, HASH_LINE_MOVES + 1, text, capacity);
}

}  // namespace

void append_hash_line(Position& pos, int n, char* text, int capacity) {
    if (n - 1 <= 0 || !room_for_text(pos)) return;
    int score = 0;
    int move_index = NO_MOVE_INDEX;
    int extend = 0;
    if (probe_hash(pos, own_context().stats, 0, &score, &move_index, &extend) == HashMiss) return;
    MoveList moves;
    generate_moves(pos, moves);
    if (move_index < 0 || move_index >= pos.gen_count || move_index == NO_MOVE_INDEX) return;
    // The index is only a hint (a key collision, or a list longer than 255
    // moves): the move is shown only when it is legal here.
    if (!is_legal_move(pos, moves, move_index)) return;
    char san[MOVE_TEXT_SIZE];
    format_san(pos, san, moves[move_index]);
    char piece[MOVE_TEXT_SIZE + 4];
    std::snprintf(piece, sizeof piece, "<%s> ", san);
    LineText line{text, capacity, static_cast<int>(std::strlen(text))};
    if (!line.append(piece)) return;
    make_move(pos, moves, move_index);
    append_hash_line(pos, n - 1, text, capacity);
    unmake_move(pos, moves, move_index);
}

void format_pv_line(Position& pos, int score, char* text, int capacity) {
    const SearchContext& own = own_context();
    text[0] = '\0';
    LineText line{text, capacity, 0};
    print_prefix_into(line, score);

    const Move root = own.pv_table[1][1];
    const bool root_made = own.pv_length[1] > 1 && root_move_on_board(pos, root);
    if (root_made) unmake_one_move(pos, root);
    const int made = write_root_line(pos, line);

    char hash_text[WHISPER_PV_SIZE];
    hash_text[0] = '\0';
    if (whole_line_written(made)) append_hash_continuation(pos, hash_text, WHISPER_PV_SIZE);
    line.append(hash_text);

    take_back_line(pos, made);
    if (root_made) make_one_move(pos, root);
}

void print_pv_line(int score) {
    reporter().iteration(score);
}

void build_whisper_pv(Position& pos) {
    std::memset(whisper_pv, 0, sizeof whisper_pv);
    LineText line{whisper_pv, WHISPER_PV_SIZE, 0};
    const int made = write_root_line(pos, line);
    if (whole_line_written(made)) append_hash_continuation(pos, whisper_pv, WHISPER_PV_SIZE);
    take_back_line(pos, made);
}

void format_root_move_line(int score, const char* san, const char* mark, char* text, int capacity) {
    text[0] = '\0';
    LineText line{text, capacity, 0};
    print_prefix_into(line, score);
    line.append(san);
    line.append(" ");
    line.append(mark);
}

void print_new_best(int score, const char* san) {
    reporter().root_move(RootLine::NewBest, score, san);
}
void print_fail_high(int score, const char* san) {
    reporter().root_move(RootLine::FailHigh, score, san);
}
void print_fail_low(int score, const char* san) {
    reporter().root_move(RootLine::FailLow, score, san);
}

void print_root_move_searched(const Move& move, int number) {
    reporter().root_move_searched(move, number);
}

void begin_further_line(int number) { reporter().begin_further_line(number); }

void print_further_line(int score) {
    reporter().further_line(score);
}

void print_status_line() {
    report(LineKind::Status, "stat01: %ld %ld %d 0 0", static_cast<long>(elapsed_cs()), searched_nodes(),
           own_context().iteration_depth);
}

void print_book_line(const Move& move) { reporter().book_move(move); }

void print_mate_announcement(int score) {
    const int moves = (MATE - score) / 2;
    if (variant == Bughouse)
        report(LineKind::Partner, "tellics ptell Mate in %d, give him no more pieces.", moves);
    else
        report(LineKind::Server, "tellics kibitz Mate in %d", moves);
}

void print_whisper(int score, int elapsed_centis, double elapsed_seconds) {
    const SearchContext& own = own_context();
    const SearchStats& st = own.stats;
    const long nps = elapsed_seconds > 0 ? static_cast<long>(st.nodes / elapsed_seconds) : 0;
    report(LineKind::Server,
           "tellics whisper d%d %+.2f %s n: %ld qp: %.0f%% fh: %.0f%% dc: %d time: %.2f nps: %ld",
           own.last_depth, score / 100.0, whisper_pv, st.nodes, st.qnodes * 100.0 / (st.nodes + 1),
           st.first_move_fail_highs * 100.0 / (st.fail_highs + 1), st.drop_cuts, elapsed_centis * 0.01,
           nps);
}

void print_statistics_block(Position& pos, long elapsed_ms, bool short_form) {
    const SearchStats& s = own_context().stats;
    constexpr LineKind K = LineKind::Statistics;
    // A move found without searching (book, single reply) has no nodes.
    double qnode_share = s.nodes ? 100.0 * static_cast<double>(s.qnodes) / s.nodes : 0.0;
    report(K, "%s", "");
    report(K, "Nodes: %ld (%0.2f%% qnodes)", s.nodes, qnode_share);
    if (elapsed_ms > 0) report(K, "NPS: %ld", static_cast<long>(s.nodes / (elapsed_ms * 0.001)));
    else report(K, "NPS: N/A");
    const EvalCacheStats& c = eval_cache_stats;
    report(K, "ECacheProbes : %ld   ECacheHits : %ld   HitRate : %f%%", c.probes, c.hits,
           100.0 * c.hits / (c.probes + 1));
    report(K, "TTStores : %ld TTProbes : %ld   TTHits : %ld   HitRate : %f%%", s.tt_stores, s.tt_probes,
           s.tt_hits, 100.0 * s.tt_hits / (s.tt_probes + 1));
    report(K, "NTries : %d  NCuts : %d  CutRate : %f%%  TExt: %d", s.null_tries, s.null_cuts,
           100.0 * s.null_cuts / (s.null_tries + 1), s.threat_extensions);
    report(K, "DeltaTries : %d  DeltaCuts : %d  CutRate : %f%%", s.delta_tries, s.delta_cuts,
           100.0 * s.delta_cuts / (s.delta_tries + 1));
    report(K, "Check extensions: %ld  Razor drops : %ld  Razor Material : %ld", s.check_extensions,
           s.razor_drops, s.razor_material);
    report(K, "Move ordering : %f%%", 100.0 * s.first_move_fail_highs / (s.fail_highs + 1));
    if (short_form) {
        report(K, "Material score: %d   Eval : %d", pos.material, evaluate(pos));
        return;
    }
    report(K, "Material score: %d   Eval : %d  White hand: %d  Black hand : %d", pos.material, evaluate(pos),
           pos.white_hand_value, pos.black_hand_value);
    report(K, "Hash : %X  HoldHash : %X", static_cast<unsigned>(pos.hash_key), static_cast<unsigned>(pos.hold_key));
}
