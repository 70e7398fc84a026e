#include "proof/dfpn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/report.h"
#include "board/state.h"
#include "board/variant.h"
#include "proof/pnsearch.h"
#include "search/input.h"
#include "search/style.h"
#include "search/timecontrol.h"

int dfpn_table_megabytes = 0;
long long dfpn_node_budget = 0;
DfpnRun dfpn_last_run = {};

namespace {

// Proof and disproof numbers, from the attacker's point of view as in the
// arena search; INF marks a settled number. Sums stop just below it, so
// only a settled child settles its parent.
constexpr uint32_t INF = 0x3fffffff;
constexpr uint32_t cap(long long v) { return v >= INF ? INF - 1 : static_cast<uint32_t>(v); }

// ---- The table ------------------------------------------------------------

struct Entry {
    uint64_t key;      // 0: empty
    uint32_t proof;
    uint32_t disproof;
    uint32_t work;     // nodes the entry's last search took (saturating)
    uint16_t run;      // the run that wrote it, for replacement
    uint16_t spare;
};
static_assert(sizeof(Entry) == 24, "a table entry is 24 bytes");
constexpr int BUCKET = 4;

struct Table {
    Entry* entries = nullptr;
    size_t buckets = 0;       // a power of two
    size_t used = 0;          // entries written into empty slots
    int megabytes = 0;        // the size it was made for
};
Table table;
uint16_t run_number = 0;

bool settled(uint32_t proof, uint32_t disproof) { return proof == 0 || disproof == 0; }

Entry* bucket_of(uint64_t key) { return table.entries + (key & (table.buckets - 1)) * BUCKET; }

const Entry* probe(uint64_t key) {
    Entry* b = bucket_of(key);
    for (int i = 0; i < BUCKET; ++i)
        if (b[i].key == key) return &b[i];
    return nullptr;
}

// Same key: overwritten. Otherwise an empty slot, else an unsettled entry of
// an earlier run, else the entry that took the least work. A settled entry
// of an earlier run keeps its place as long as it cost as much: what was
// proved for one move is there for the next.
void store(uint64_t key, uint32_t proof, uint32_t disproof, long long work) {
    Entry* b = bucket_of(key);
    Entry* victim = nullptr;
    long long victim_rank = 0;
    for (int i = 0; i < BUCKET; ++i) {
        Entry& e = b[i];
        if (e.key == key) {
            victim = &e;
            break;
        }
        long long rank;
        if (e.key == 0) rank = -2;
        else if (e.run != run_number && !settled(e.proof, e.disproof)) rank = -1;
        else rank = e.work;
        if (!victim || rank < victim_rank) {
            victim = &e;
            victim_rank = rank;
        }
    }
    if (victim->key == 0) table.used += 1;
    victim->key = key;
    victim->proof = proof;
    victim->disproof = disproof;
    victim->work = work > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(work);
    victim->run = run_number;
}

// Makes the table for dfpn_table_megabytes (halving while the memory cannot
// be had); false when not even a small one can be.
bool open_table() {
    const int wanted = dfpn_table_megabytes > 0 ? dfpn_table_megabytes : style().losing.proof_table_megabytes;
    if (table.entries && table.megabytes == wanted) return true;
    dfpn_release_table();
    for (int mb = wanted > 0 ? wanted : 1; mb >= 1; mb /= 2) {
        const size_t bytes = static_cast<size_t>(mb) << 20;
        size_t buckets = 1;
        while (buckets * 2 * BUCKET * sizeof(Entry) <= bytes) buckets *= 2;
        void* p = std::calloc(buckets * BUCKET, sizeof(Entry));
        if (!p) continue;
        table.entries = static_cast<Entry*>(p);
        table.buckets = buckets;
        table.used = 0;
        table.megabytes = wanted;
        if (mb != wanted) report(LineKind::Proof, "Proof table limited to %d MB.", mb);
        return true;
    }
    report(LineKind::Error, "Not enough memory for a proof table: the position is not searched.");
    return false;
}

size_t table_bytes() { return table.buckets * BUCKET * sizeof(Entry); }

// ---- Positions --------------------------------------------------------------

uint64_t mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

int attacker;  // 0 White, 1 Black: the side whose win this search tries to prove

// The position with the side to move, rights, en-passant square, variant and
// the attacker: a 64-bit key of the squares of every piece kind.
uint64_t node_key(Position& pos) {
    uint64_t h = 0x6a09e667f3bcc908ULL ^ (static_cast<uint64_t>(variant) << 3) ^
                 (static_cast<uint64_t>(attacker) << 1) ^ static_cast<uint64_t>(pos.white_to_move != 0);
    for (int p = WhitePawn; p <= BlackBishop; ++p) h = mix(h ^ pos.piece_sets[p]) + static_cast<uint64_t>(p);
    h = mix(h ^ (static_cast<uint64_t>(castling_rights(pos)) << 8) ^ static_cast<uint64_t>(pos.ep_square) << 16);
    return h ? h : 1;
}

int mover(Position& pos) {
    return pos.white_to_move ? 0 : 1;
}
bool or_node(Position& pos) { return mover(pos) == attacker; }

// A side's pieces, the king left out in losers (a bare king has won).
bool no_pieces_left(Position& pos, int colour) {
    SquareSet s = pos.colour_squares[colour];
    if (variant == Losers) s &= ~pos.piece_sets[colour == 0 ? WhiteKing : BlackKing];
    return s == 0;
}

// The game over on the board: +1 the side to move has won, -1 it has
// lost, 0 not over by its pieces.
int standing_by_pieces(Position& pos) {
    if (no_pieces_left(pos, mover(pos))) return 1;
    if (no_pieces_left(pos, 1 - mover(pos))) return -1;
    return 0;
}

// The side to move has no legal move: it wins, unless it is checkmated in
// losers under the rule that a mated side loses.
int standing_without_moves(Position& pos) {
    if (variant == Losers && style().losing.losers_mate_loses && side_in_check(pos)) return -1;
    return 1;
}

// Attacker's numbers of a side-to-move result.
void numbers_of(Position& pos, int standing, uint32_t* proof, uint32_t* disproof) {
    const bool attacker_won = (standing > 0) == or_node(pos);
    *proof = attacker_won ? 0 : INF;
    *disproof = attacker_won ? INF : 0;
}

// ---- The search ---------------------------------------------------------------

long long nodes;
long long node_limit;
bool stopped;       // the clock, the node budget or waiting input ended the search
bool out_of_time;   // it was the clock or input: the run is over
ClockReading run_start;
uint64_t path_keys[MAX_PLY];
int path_base;      // ply of the root

bool repeats_on_path(Position& pos, uint64_t key) {
    for (int p = path_base; p < pos.ply; ++p)
        if (path_keys[p] == key) return true;
    return false;
}

void check_clock() {
    if (dfpn_node_budget > 0 && nodes >= dfpn_node_budget) {
        stopped = out_of_time = true;
        return;
    }
    if (nodes >= node_limit) stopped = true;
    if ((nodes & 1023) != 0) return;
    if (centiseconds_between(run_start, read_clock()) > time_manager.proof_budget() || input_pending()) {
        stopped = out_of_time = true;
    }
}

struct Child {
    Move move;
    uint64_t key;
    uint32_t proof;
    uint32_t disproof;
    bool fixed;  // settled by the board or the path: not in the table
};

// The numbers of the child just made (ply is its ply).
void judge_child(Position& pos, Child& c) {
    c.fixed = true;
    // A repetition of the line, or a fifty-move draw, is no win for the attacker.
    if (repeats_on_path(pos, c.key) || pos.fifty_count >= FIFTY_MOVE_PLIES || pos.ply >= PN_MAX_EXPAND_PLY) {
        c.proof = INF;
        c.disproof = 0;
        return;
    }
    const int by_pieces = standing_by_pieces(pos);
    if (by_pieces != 0) {
        numbers_of(pos, by_pieces, &c.proof, &c.disproof);
        return;
    }
    c.fixed = false;
    if (const Entry* e = probe(c.key)) {
        c.proof = e->proof;
        c.disproof = e->disproof;
        return;
    }
    // New: the number of replies says how hard it is to settle.
    MoveList list;
    const int count = pn_node_moves(pos, list);
    const int n = variant == Suicide ? count : count_legal_moves(pos, list, count, 1) > 0 ? count : 0;
    if (n == 0) {
        c.fixed = true;
        numbers_of(pos, standing_without_moves(pos), &c.proof, &c.disproof);
        return;
    }
    const uint32_t many = static_cast<uint32_t>(n);
    c.proof = or_node(pos) ? 1 : many;
    c.disproof = or_node(pos) ? many : 1;
}

// The legal moves of the node with their children's numbers.
int make_children(Position& pos, Child* kids) {
    MoveList list;
    const int count = pn_node_moves(pos, list);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        make_move(pos, list, i);
        if (move_was_legal(pos, list, i)) {
            Child& c = kids[n++];
            c.move = list[i];
            c.key = node_key(pos);
            judge_child(pos, c);
        }
        unmake_move(pos, list, i);
    }
    return n;
}

// One node of the search: works below it until its proof number reaches
// proof_limit or its disproof number disproof_limit, the node's numbers
// coming back in proof and disproof. The position is the node's.
void mid(Position& pos, uint64_t key, uint32_t proof_limit, uint32_t disproof_limit, uint32_t* proof,
         uint32_t* disproof) {
    nodes += 1;
    const long long first_node = nodes;
    check_clock();
    path_keys[pos.ply] = key;
    Child kids[MAX_MOVES];
    const int n = make_children(pos, kids);
    if (n == 0) {
        numbers_of(pos, standing_without_moves(pos), proof, disproof);
        store(key, *proof, *disproof, 1);
        return;
    }
    const bool or_here = or_node(pos);
    for (;;) {
        // The node's numbers and the child to follow: the smallest proof
        // number (OR node) or disproof number (AND node), with the second
        // smallest for the child's limit.
        long long sum = 0;
        bool settled_sum = false;  // a child settled the summed number
        uint32_t best_value = INF, second_value = INF;
        int best = 0;
        for (int i = 0; i < n; ++i) {
            Child& c = kids[i];
            if (!c.fixed) {
                if (const Entry* e = probe(c.key)) {
                    c.proof = e->proof;
                    c.disproof = e->disproof;
                }
            }
            const uint32_t chosen = or_here ? c.proof : c.disproof;
            const uint32_t summed = or_here ? c.disproof : c.proof;
            if (summed >= INF) settled_sum = true;
            else sum += summed;
            if (chosen < best_value) {
                second_value = best_value;
                best_value = chosen;
                best = i;
            } else if (chosen < second_value) {
                second_value = chosen;
            }
        }
        const uint32_t summed_number = settled_sum ? INF : cap(sum);
        *proof = or_here ? best_value : summed_number;
        *disproof = or_here ? summed_number : best_value;
        if (*proof >= proof_limit || *disproof >= disproof_limit || stopped) break;

        // The limits of the child: its chosen number may grow a quarter past
        // the second best sibling's before the search looks elsewhere, and
        // its summed number by what the node has left.
        const uint32_t chosen_limit_here = or_here ? proof_limit : disproof_limit;
        const uint32_t summed_limit_here = or_here ? disproof_limit : proof_limit;
        const long long widened = static_cast<long long>(second_value) + second_value / 4 + 1;
        const uint32_t chosen_limit = static_cast<uint32_t>(
            widened < chosen_limit_here ? widened : chosen_limit_here);
        Child& c = kids[best];
        const uint32_t child_summed = or_here ? c.disproof : c.proof;
        uint32_t summed_limit = INF;
        if (summed_limit_here < INF) {
            const long long left = static_cast<long long>(summed_limit_here) - sum + child_summed;
            summed_limit = left >= INF ? INF : static_cast<uint32_t>(left);
        }
        make_one_move(pos, c.move);
        uint32_t cp, cd;
        mid(pos, c.key, or_here ? chosen_limit : summed_limit, or_here ? summed_limit : chosen_limit, &cp, &cd);
        unmake_one_move(pos, c.move);
        c.proof = cp;
        c.disproof = cd;
    }
    store(key, *proof, *disproof, nodes - first_node + 1);
}

// ---- Runs ------------------------------------------------------------------

struct Side {
    int attacker;
    uint64_t key;
    uint32_t proof = 1, disproof = 1;
    bool open() const { return !settled(proof, disproof); }
};

void search_side(Position& pos, Side& s, long long slice) {
    attacker = s.attacker;
    node_limit = nodes + slice;
    stopped = false;
    path_base = pos.ply;
    mid(pos, s.key, INF, INF, &s.proof, &s.disproof);
}

// Numbers, work and whether it is known, of the child just made.
struct Look {
    uint32_t proof, disproof, work;
    bool known;
};
Look look_at_child(Position& pos, uint64_t key) {
    Child c{null_move, key, 1, 1, false};
    judge_child(pos, c);
    if (c.fixed) return {c.proof, c.disproof, 0, true};
    const Entry* e = probe(key);
    if (!e) return {c.proof, c.disproof, 0, false};
    return {e->proof, e->disproof, e->work, true};
}

// The line of a proven win for the attacker: its quickest-looking winning
// move at each of its turns, the reply that took the most work at the
// other side's. Ends where the table no longer knows the way.
int proven_line(Position& pos, Move* line) {
    int length = 0;
    path_base = pos.ply;
    while (length < MAX_PLY - 8 && pos.ply < PN_MAX_EXPAND_PLY && standing_by_pieces(pos) == 0) {
        path_keys[pos.ply] = node_key(pos);  // a line that comes back ends
        MoveList list;
        const int count = pn_node_moves(pos, list);
        const bool attacker_moves = or_node(pos);
        int chosen = -1;
        uint32_t chosen_work = 0;
        for (int i = 0; i < count; ++i) {
            make_move(pos, list, i);
            if (move_was_legal(pos, list, i)) {
                const Look l = look_at_child(pos, node_key(pos));
                if (l.known && l.proof == 0) {
                    const bool better = chosen < 0 || (attacker_moves ? l.work < chosen_work : l.work > chosen_work);
                    if (better) {
                        chosen = i;
                        chosen_work = l.work;
                    }
                }
            }
            unmake_move(pos, list, i);
        }
        if (chosen < 0) break;
        line[length++] = list[chosen];
        make_one_move(pos, list[chosen]);
    }
    for (int i = length - 1; i >= 0; --i) unmake_one_move(pos, line[i]);
    return length;
}

void print_line(Position& pos, const Move* line, int length) {
    std::string shown = "PV: ";
    Move made[MAX_PLY];
    for (int i = 0; i < length; ++i) {
        char text[MOVE_TEXT_SIZE];
        format_coord(text, line[i]);
        shown += text;
        shown += ' ';
        make_one_move(pos, line[i]);
        made[i] = line[i];
    }
    for (int i = length - 1; i >= 0; --i) unmake_one_move(pos, made[i]);
    report(LineKind::Proof, "%s", shown.c_str());
}

double candidate_ratio(const DfpnRun& r, const double* ratios, const Move* moves, int at) {
    for (int k = 0; k < r.root_moves; ++k)
        if (same_move(moves[k], r.candidates[at])) return ratios[k];
    return 0;
}

// The root's moves as the two searches left them: the winning move, the
// moves that lose, and the longest defence.
void read_root(Position& pos, const Side& win, const Side& loss) {
    DfpnRun& r = dfpn_last_run;
    r.losing_count = 0;
    r.root_moves = 0;
    r.move = null_move;
    Move quickest = null_move, longest = null_move;
    uint32_t quickest_work = UINT32_MAX, longest_work = 0;
    double likeliest_ratio = -1;
    r.likeliest = null_move;
    double ratios[MAX_MOVES];
    Move moves[MAX_MOVES];
    path_base = pos.ply;
    path_keys[pos.ply] = 0;
    MoveList list;
    const int count = pn_node_moves(pos, list);
    for (int i = 0; i < count; ++i) {
        make_move(pos, list, i);
        if (move_was_legal(pos, list, i)) {
            r.root_moves += 1;
            attacker = win.attacker;
            const Look w = look_at_child(pos, node_key(pos));
            // The win search's view of the child: how near its proof looks.
            const double ratio = w.proof == 0 ? 1e30 : static_cast<double>(w.disproof) / w.proof;
            ratios[r.root_moves - 1] = ratio;
            moves[r.root_moves - 1] = list[i];
            if (is_null_move(r.likeliest) || ratio > likeliest_ratio) {
                r.likeliest = list[i];
                likeliest_ratio = ratio;
            }
            if (w.known && w.proof == 0 && (is_null_move(quickest) || w.work < quickest_work)) {
                quickest = list[i];
                quickest_work = w.work;
            }
            attacker = loss.attacker;
            const Look l = look_at_child(pos, node_key(pos));
            if (l.known && l.proof == 0) {
                r.losing[r.losing_count++] = list[i];
                if (is_null_move(longest) || l.work >= longest_work) {
                    longest = list[i];
                    longest_work = l.work;
                }
            }
        }
        unmake_move(pos, list, i);
    }
    // Candidates: by falling ratio (a stable order: the list's order on ties).
    r.candidate_count = 0;
    for (int k = 0; k < r.root_moves; ++k) {
        bool loses = false;
        for (int j = 0; j < r.losing_count; ++j) loses = loses || same_move(r.losing[j], moves[k]);
        if (loses) continue;
        int at = r.candidate_count++;
        while (at > 0 && candidate_ratio(r, ratios, moves, at - 1) < ratios[k]) {
            r.candidates[at] = r.candidates[at - 1];
            at -= 1;
        }
        r.candidates[at] = moves[k];
    }
    if (r.verdict == DfpnVerdict::Won) r.move = quickest;
    if (r.verdict == DfpnVerdict::Lost) r.move = longest;
    // A proof whose root entries were since replaced has no move to show:
    // the win stands unshown and the move is searched again.
    if (r.verdict == DfpnVerdict::Won && is_null_move(r.move)) r.verdict = DfpnVerdict::Unknown;
}

void report_standing_win(Position& pos) {
    report(LineKind::Proof, "This position is WON.");
    report(LineKind::Proof, "PV: ");
    game_result = pos.white_to_move ? WhiteMates : BlackMates;
    report(LineKind::Proof, "%s", "");
    report(LineKind::Proof, "%s", game_result == WhiteMates ? "1-0 {White mates}" : "0-1 {Black mates}");
    report(LineKind::Proof, "%s", "");
}

// A game over as the root stands: true when it is (the result is set).
bool root_standing(Position& pos) {
    int standing = standing_by_pieces(pos);
    if (standing == 0) {
        MoveList list;
        const int count = pn_node_moves(pos, list);
        if (count_legal_moves(pos, list, count, 1) == 0) standing = standing_without_moves(pos);
    }
    if (standing == 0) return false;
    if (standing > 0) {
        dfpn_last_run.verdict = DfpnVerdict::Won;
        report_standing_win(pos);
    } else {
        dfpn_last_run.verdict = DfpnVerdict::Lost;
        game_result = pos.white_to_move ? BlackMates : WhiteMates;
        report(LineKind::Proof, "This position is LOST.");
    }
    return true;
}

void print_summary(const Side& win, const Side& loss, long long elapsed_ms) {
    report(LineKind::Proof,
           "Win search P: %u D: %u, loss search P: %u D: %u, N: %lld in %lld ms, "
           "Mem: %.2fM of %.2fM, losing moves: %d of %d",
           win.proof, win.disproof, loss.proof, loss.disproof, nodes, elapsed_ms,
           static_cast<double>(table.used * sizeof(Entry)) / (1 << 20),
           static_cast<double>(table_bytes()) / (1 << 20), dfpn_last_run.losing_count,
           dfpn_last_run.root_moves);
    if (xboard_mode && post_mode)
        report(LineKind::Server, "tellics whisper proof %u, disproof %u, %lld nodes", win.proof, win.disproof,
               nodes);
}

void report_verdict(Position& pos, const Side& win, const Side& loss) {
    DfpnRun& r = dfpn_last_run;
    Move line[MAX_PLY];
    r.line_plies = 0;
    if (r.verdict == DfpnVerdict::Won) {
        report(LineKind::Proof, "This position is WON.");
        attacker = win.attacker;
        r.line_plies = proven_line(pos, line);
        print_line(pos, line, r.line_plies);
        if (!win_announced && xboard_mode && post_mode) {
            win_announced = 1;
            report(LineKind::Server, "tellics kibitz Forced win in %d moves.", (r.line_plies + 1) / 2);
        }
    } else if (r.verdict == DfpnVerdict::Lost) {
        report(LineKind::Proof, "This position is LOST.");
        attacker = loss.attacker;
        r.line_plies = proven_line(pos, line);
        print_line(pos, line, r.line_plies);
    } else {
        report(LineKind::Proof, "This position is UNKNOWN.");
    }
}

}  // namespace

void dfpn_clear_table() {
    if (table.entries) std::memset(table.entries, 0, table_bytes());
    table.used = 0;
}

void dfpn_release_table() {
    std::free(table.entries);
    table = Table{};
}

int dfpn_candidate_limit = 0;

bool dfpn_move_not_candidate(const Move& move) {
    const DfpnRun& r = dfpn_last_run;
    const int n = dfpn_candidate_limit > 0 && dfpn_candidate_limit < r.candidate_count ? dfpn_candidate_limit
                                                                                        : r.candidate_count;
    for (int i = 0; i < n; ++i)
        if (same_move(r.candidates[i], move)) return false;
    return true;
}

bool dfpn_move_loses(const Move& move) {
    for (int i = 0; i < dfpn_last_run.losing_count; ++i)
        if (same_move(dfpn_last_run.losing[i], move)) return true;
    return false;
}

void prove_position_dfpn(Position& pos) {
    const long long start_ms = clock_ms();
    run_start = read_clock();
    pos.ply = 1;
    proof_move = null_move;
    pn_attacker = mover(pos);
    DfpnRun& r = dfpn_last_run;
    r = DfpnRun{};
    r.verdict = DfpnVerdict::Unknown;
    nodes = 0;
    out_of_time = false;
    run_number += 1;

    if (root_standing(pos) || !open_table()) {
        r.elapsed_ms = clock_ms() - start_ms;
        pos.ply = 1;
        return;
    }
    Side win, loss;
    win.attacker = mover(pos);
    attacker = win.attacker;
    win.key = node_key(pos);
    loss.attacker = 1 - mover(pos);
    attacker = loss.attacker;
    loss.key = node_key(pos);

    // The two searches take turns on doubling slices of nodes, each
    // resuming from what the table holds, until one proves its side's win,
    // both fail, or the time is up.
    for (long long slice = 2048; !out_of_time; slice *= 2) {
        if (win.open()) search_side(pos, win, slice);
        if (win.proof == 0 || out_of_time) break;
        if (loss.open()) search_side(pos, loss, slice);
        if (loss.proof == 0) break;
        if (!win.open() && !loss.open()) break;
    }
    if (win.proof == 0) r.verdict = DfpnVerdict::Won;
    else if (loss.proof == 0) r.verdict = DfpnVerdict::Lost;
    else if (win.disproof == 0 && loss.disproof == 0) r.verdict = DfpnVerdict::Drawn;
    r.elapsed_ms = clock_ms() - start_ms;
    r.nodes = nodes;
    r.table_bytes = table_bytes();
    r.table_bytes_used = table.used * sizeof(Entry);
    read_root(pos, win, loss);
    print_summary(win, loss, r.elapsed_ms);
    report_verdict(pos, win, loss);
    if (r.verdict == DfpnVerdict::Won) proof_move = r.move;
    pn_attacker = mover(pos);
    pos.ply = 1;
}
