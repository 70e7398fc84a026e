#include "proof/pnsearch.h"

#include <cstdio>
#include <cstdlib>
#include <new>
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
#include "proof/dfpn.h"
#include "search/input.h"
#include "search/style.h"
#include "search/timecontrol.h"

int pn_node_capacity = PN_NODE_CAPACITY_DEFAULT;
Move proof_move = null_move;
int pn_attacker = 0;
int win_announced = 0;
uint32_t pn_path_keys[MAX_PLY];
PnRunFigures pn_last_run = {};

namespace {

// ---- The arena --------------------------------------------------------------

struct Arena {
    unsigned char* base = nullptr;
    size_t size = 0;
    size_t used = 0;
};
Arena arena;

constexpr size_t NODE_BYTES = sizeof(PnNode);
constexpr size_t ALIGN = alignof(PnNode);
constexpr size_t aligned(size_t bytes) { return (bytes + ALIGN - 1) & ~(ALIGN - 1); }
// The most one expansion carves: a slot per generated move and a node per
// legal one.
constexpr size_t expansion_bytes(int moves) {
    return aligned(static_cast<size_t>(moves) * sizeof(PnNode*)) + static_cast<size_t>(moves) * NODE_BYTES;
}
static_assert(expansion_bytes(MAX_MOVES) <= PN_FREE_BLOCKS_RESERVE * NODE_BYTES,
              "the free-block reserve must hold the largest expansion");
static_assert(MAX_MOVES <= UINT16_MAX, "child_count must hold every generated move");

void* carve(size_t bytes) {
    bytes = aligned(bytes);
    if (arena.size - arena.used < bytes) return nullptr;
    void* p = arena.base + arena.used;
    arena.used += bytes;
    return p;
}

// ---- Counters of one run ------------------------------------------------------

int node_total;          // N
long long move_total;    // S
int iteration_count;
int greatest_ply;

// ---- Position helpers -------------------------------------------------------

bool is_or_node(Position& pos) {
    return (pos.white_to_move ? 0 : 1) == pn_attacker;
}

int capped_sum(int a, int b) {
    const long long s = static_cast<long long>(a) + b;
    return s > PN_INFINITY ? PN_INFINITY : static_cast<int>(s);
}

// Pieces of a colour (0 White, 1 Black) on the board, the king counted or not.
int pieces_of(Position& pos, int colour, bool count_king) {
    int n = 0;
    for (int slot = 1; slot < PIECE_SLOTS; ++slot) {
        const int sq = pos.piece_squares[slot];
        if (!sq) continue;
        const int p = pos.board[sq];
        const bool white = is_white_piece(p);
        if (!is_piece(p) || white != (colour == 0)) continue;
        if (count_king || !is_king(p)) ++n;
    }
    return n;
}

// The full pseudo-legal list.
int generate_all(Position& pos, MoveList list) {
    generate_moves(pos, list);
    return pos.gen_count;
}

bool has_legal_move(Position& pos) {
    return side_has_legal_move(pos);
}

}  // namespace

// The node's moves. In losers a legal capture obliges: then only the
// captures are the node's moves. The capture generator also yields quiet
// promotion pushes, which are not captures and are left out.
int pn_node_moves(Position& pos, MoveList list) {
    if (variant == Losers) {
        generate_moves(pos, list, CapturesOnly);
        int kept = 0;
        for (int i = 0; i < pos.gen_count; ++i)
            if (list[i].captured != Empty) list[kept++] = list[i];
        if (count_legal_moves(pos, list, kept, 1) > 0) return kept;
    }
    return generate_all(pos, list);
}

namespace {

int node_moves(Position& pos, MoveList list) { return pn_node_moves(pos, list); }

void set_numbers(PnNode* node, int proof, int disproof) {
    node->proof = proof;
    node->disproof = disproof;
}

// Numbers of a leaf whose game goes on: a repetition of the descent counts
// as a draw, otherwise the move count says how hard the node is to settle
// (deeper nodes look harder in the orthodox variants).
void set_initial_numbers(Position& pos, PnNode* node) {
    for (int i = 1; i < pos.ply; ++i) {
        if (pn_path_keys[i] == pos.hash_key) {
            set_numbers(node, PN_DRAW_NUMBER, PN_DRAW_NUMBER);
            return;
        }
    }
    MoveList list;
    const int count = node_moves(pos, list);
    const int n = variant == Suicide ? count : count_legal_moves(pos, list, count);
    if (n == 0) {
        set_numbers(node, 1, 1);
        return;
    }
    const bool losing_game = variant == Suicide || variant == Losers;
    const int k = losing_game ? 0 : pos.ply / 6;
    const int one = losing_game ? 1 : k + 1;
    const int many = losing_game ? n : k + n;
    if (is_or_node(pos)) set_numbers(node, one, many);
    else set_numbers(node, many, one);
}

// The child a descent follows: the first whose proof (OR node) or disproof
// (AND node) equals the node's own.
PnNode* most_proving_child(Position& pos, const PnNode* node) {
    const bool or_node = is_or_node(pos);
    for (int i = 0; i < node->child_count; ++i) {
        PnNode* c = node->children[i];
        if (or_node ? c->proof == node->proof : c->disproof == node->disproof) return c;
    }
    return node->children[0];  // numbers out of step: never happens after a full back-up
}

// ---- The steps of prove_position -------------------------------------------

// Allocation trouble is reported and leaves an empty arena: the run still
// judges the root but cannot expand it.
void open_run_arena() {
    if (pn_node_capacity > PN_NODE_CAPACITY_MAX)
        report(LineKind::Proof, "Proof-number search limited to %d nodes (%zu bytes).", PN_NODE_CAPACITY_MAX,
               static_cast<size_t>(PN_NODE_CAPACITY_MAX) * NODE_BYTES);
    if (!pn_arena_open(pn_node_capacity))
        report(LineKind::Error, "Not enough memory for %d proof-number nodes: the position is not searched.",
               pn_node_capacity);
}

PnNode* descend(Position& pos, PnNode* root) {
    PnNode* node = root;
    while (node->expanded) {
        PnNode* next = most_proving_child(pos, node);
        pn_path_keys[pos.ply] = pos.hash_key;
        make_one_move(pos, next->move);
        if (pos.ply > greatest_ply) greatest_ply = pos.ply;
        node = next;
    }
    return node;
}

// Grows the tree at the node a descent reached. Returns false when nothing
// can change: the node is already settled (a draw the descent keeps coming
// back to) or the arena had no room.
bool develop(Position& pos, PnNode* node) {
    if (node->evaluated && node->status != PnUnknown) return false;
    if (pos.ply > PN_MAX_EXPAND_PLY) {
        node->evaluated = 1;
        node->status = PnDraw;
        return true;
    }
    expand_pn_node(pos, node);
    return node->expanded || node->status != PnUnknown;
}

void back_up(Position& pos, PnNode* node) {
    for (PnNode* n = node; n; n = n->parent) {
        set_pn_numbers(pos, n);
        if (n->parent) unmake_one_move(pos, n->move);
    }
}

// Polled every PN_TIME_CHECK_INTERVAL iterations. Past the budget the search
// ends whatever is waiting; before it, a waiting line ("?" or any command in
// protocol mode) ends it too, so lines arriving during the engine's own move
// can only shorten the search, never stretch it past its time.
bool time_to_stop(const ClockReading& start) {
    if (centiseconds_between(start, read_clock()) > time_manager.proof_budget()) return true;
    return input_pending() != 0;
}

void run_iterations(Position& pos, PnNode* root, const ClockReading& start) {
    while (root->proof != 0 && root->disproof != 0) {
        if (pn_arena_free_blocks() < PN_FREE_BLOCKS_RESERVE) break;
        PnNode* node = descend(pos, root);
        const bool grown = develop(pos, node);
        back_up(pos, node);
        if (!grown) break;
        iteration_count += 1;
        if (iteration_count % PN_TIME_CHECK_INTERVAL == 0 && time_to_stop(start)) break;
    }
}

void print_summary(const PnNode& root) {
    report(LineKind::Proof, "P: %d D: %d N: %d S: %lld Mem: %2.2fM Iters: %d", root.proof, root.disproof,
           node_total, move_total, static_cast<double>(node_total) * NODE_BYTES / (1 << 20), iteration_count);
    if (xboard_mode && post_mode)
        report(LineKind::Server, "tellics whisper proof %d, disproof %d, %d nodes, %d iters, highest depth %d",
               root.proof, root.disproof, node_total, iteration_count, greatest_ply);
}

// Result of a root that is won as it stands. A checkmate in losers wins for
// the mated side, but interfaces score a mate for the side that gave it, so
// the claim names that side: any other claim would be refused.
int standing_win_result(Position& pos) {
    int winner = pn_attacker;
    if (variant == Losers && side_in_check(pos) && pieces_of(pos, pn_attacker, false) > 0) winner = 1 - pn_attacker;
    return winner == 0 ? WhiteMates : BlackMates;
}

// Reports the winning line from the root and takes it back; its first move
// becomes proof_move. Returns its length in plies.
int print_proof_line(Position& pos, PnNode* root) {
    Move line[MAX_PLY];
    int length = 0;
    std::string shown = "PV: ";
    for (PnNode* node = root; node->expanded && length < MAX_PLY; ++length) {
        PnNode* next = most_proving_child(pos, node);
        char text[MOVE_TEXT_SIZE];
        format_coord(text, next->move);
        shown += text;
        shown += ' ';
        make_one_move(pos, next->move);
        line[length] = next->move;
        if (length == 0) proof_move = next->move;
        node = next;
    }
    for (int i = length - 1; i >= 0; --i) unmake_one_move(pos, line[i]);
    report(LineKind::Proof, "%s", shown.c_str());
    return length;
}

// After the line: the announcement, and the result of a root won as it
// stands, each after an empty line but the first; an empty line closes
// them.
void report_won(Position& pos, PnNode* root) {
    root->status = PnWon;
    report(LineKind::Proof, "This position is WON.");
    const int length = print_proof_line(pos, root);
    bool announced = false;
    if (!win_announced && xboard_mode && post_mode) {
        win_announced = 1;
        announced = true;
        report(LineKind::Server, "tellics kibitz Forced win in %d moves.", (length + 1) / 2);
    }
    if (length == 0) {
        game_result = standing_win_result(pos);
        if (announced) report(LineKind::Proof, "%s", "");
        report(LineKind::Proof, "%s", game_result == WhiteMates ? "1-0 {White mates}" : "0-1 {Black mates}");
    }
    if (announced || length == 0) report(LineKind::Proof, "%s", "");
}

void report_verdict(Position& pos, PnNode* root) {
    if (root->proof == 0) {
        report_won(pos, root);
        return;
    }
    proof_move = null_move;
    if (root->disproof == 0) {
        root->status = PnLost;
        report(LineKind::Proof, "This position is LOST.");
    } else {
        root->status = PnUnknown;
        report(LineKind::Proof, "This position is UNKNOWN.");
    }
}

void finish_run(Position& pos, const long long start_ms) {
    pn_last_run.nodes = node_total;
    pn_last_run.iterations = iteration_count;
    pn_last_run.greatest_ply = greatest_ply;
    pn_last_run.arena_bytes_used = arena.used;
    pn_last_run.arena_bytes_total = arena.size;
    pn_last_run.elapsed_ms = clock_ms() - start_ms;
    pn_arena_close();
    pos.ply = 1;
}

}  // namespace

// ---- The arena ----------------------------------------------------------------

bool pn_arena_open(int capacity) {
    pn_arena_close();
    if (capacity < 1) capacity = 1;
    if (capacity > PN_NODE_CAPACITY_MAX) capacity = PN_NODE_CAPACITY_MAX;
    const size_t bytes = static_cast<size_t>(capacity) * NODE_BYTES;
    void* p = std::malloc(bytes);
    if (!p) return false;
    arena.base = static_cast<unsigned char*>(p);
    arena.size = bytes;
    return true;
}

void pn_arena_close() {
    std::free(arena.base);
    arena = Arena{};
}

size_t pn_arena_bytes_used() { return arena.used; }
size_t pn_arena_bytes_total() { return arena.size; }
long pn_arena_free_blocks() { return static_cast<long>((arena.size - arena.used) / NODE_BYTES); }

// ---- The steps ------------------------------------------------------------------

void evaluate_pn_node(Position& pos, PnNode* node) {
    node->evaluated = 1;
    node->status = PnUnknown;
    auto won_by = [node](int colour) { node->status = colour == pn_attacker ? PnWon : PnLost; };
    const int mover = pos.white_to_move ? 0 : 1;
    switch (variant) {
        case Suicide:
            // The side without pieces has won.
            if (pieces_of(pos, 0, true) == 0) won_by(0);
            else if (pieces_of(pos, 1, true) == 0) won_by(1);
            return;
        case Losers:
            // A bare king has won; so has a side that is mated.
            if (pieces_of(pos, 0, false) == 0) won_by(0);
            else if (pieces_of(pos, 1, false) == 0) won_by(1);
            else if (side_in_check(pos) && !has_legal_move(pos)) won_by(mover);
            return;
        default:
            if (side_in_check(pos) && !has_legal_move(pos)) won_by(1 - mover);
            return;
    }
}

void set_pn_numbers(Position& pos, PnNode* node) {
    if (node->expanded) {
        const bool or_node = is_or_node(pos);
        int proof = or_node ? PN_INFINITY : 0;
        int disproof = or_node ? 0 : PN_INFINITY;
        for (int i = 0; i < node->child_count; ++i) {
            const PnNode* c = node->children[i];
            if (or_node) {
                if (c->proof < proof) proof = c->proof;
                disproof = capped_sum(disproof, c->disproof);
            } else {
                proof = capped_sum(proof, c->proof);
                if (c->disproof < disproof) disproof = c->disproof;
            }
        }
        set_numbers(node, proof, disproof);
        return;
    }
    if (!node->evaluated) {
        set_numbers(node, 1, 1);
        return;
    }
    switch (node->status) {
        case PnLost: set_numbers(node, PN_INFINITY, 0); return;
        case PnWon: set_numbers(node, 0, PN_INFINITY); return;
        case PnDraw: set_numbers(node, PN_DRAW_NUMBER, PN_DRAW_NUMBER); return;
        default: set_initial_numbers(pos, node); return;
    }
}

void expand_pn_node(Position& pos, PnNode* node) {
    MoveList list;
    const int count = node_moves(pos, list);
    if (arena.size - arena.used < expansion_bytes(count)) return;
    pn_path_keys[pos.ply] = pos.hash_key;
    PnNode** slots = static_cast<PnNode**>(carve(static_cast<size_t>(count) * sizeof(PnNode*)));
    int made = 0;
    for (int i = 0; i < count; ++i) {
        make_move(pos, list, i);
        if (move_was_legal(pos, list, i)) {
            PnNode* child = new (carve(NODE_BYTES)) PnNode{PnLost, 0, 0, 0, 1, 1, nullptr, node, list[i], {}};
            slots[made++] = child;
            evaluate_pn_node(pos, child);
            set_pn_numbers(pos, child);
        }
        unmake_move(pos, list, i);
    }
    node->children = slots;
    node->child_count = static_cast<uint16_t>(made);
    node->expanded = made > 0 ? 1 : 0;
    if (made == 0) {
        // No move: in the losing games that wins, elsewhere it is stalemate.
        node->evaluated = 1;
        if (rules().no_move_wins) node->status = is_or_node(pos) ? PnWon : PnLost;
        else node->status = PnDraw;
    }
    node_total += count;
    move_total += count;
}

Move choose_proof_move(const PnNode& root, const Move& fallback) {
    Move best = fallback;
    float best_ratio = -1.0f;
    for (int i = 0; i < root.child_count; ++i) {
        const PnNode* c = root.children[i];
        if (c->proof == 0) return c->move;
        const float ratio = static_cast<float>(c->disproof) / static_cast<float>(c->proof);
        if (ratio > best_ratio) {
            best_ratio = ratio;
            best = c->move;
        }
    }
    return best;
}

void prove_position(Position& pos) {
    if (style().losing.table_proof_search && rules().proof_search) {
        prove_position_dfpn(pos);
        return;
    }
    pn_attacker = pos.white_to_move ? 0 : 1;
    node_total = 1;
    move_total = 0;
    iteration_count = 0;
    pos.ply = 1;
    greatest_ply = 0;
    const ClockReading start = read_clock();
    const long long start_ms = clock_ms();
    proof_move = null_move;
    open_run_arena();
    // The root is the arena's first record, so a capacity of
    // PN_FREE_BLOCKS_RESERVE or less never expands it. Without an arena it
    // lives here and the run only judges the position.
    PnNode standalone_root{};
    void* place = carve(NODE_BYTES);
    PnNode* root = place ? new (place) PnNode{} : &standalone_root;

    evaluate_pn_node(pos, root);
    if (root->status == PnLost) {
        game_result = pn_attacker == 1 ? WhiteMates : BlackMates;
        finish_run(pos, start_ms);
        return;
    }
    set_pn_numbers(pos, root);
    run_iterations(pos, root, start);
    print_summary(*root);
    report_verdict(pos, root);
    proof_move = choose_proof_move(*root, proof_move);
    finish_run(pos, start_ms);
}
