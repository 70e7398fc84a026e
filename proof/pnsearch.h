// The proof-number search: proves or disproves a forced win. It chooses the
// move in suicide and losers and serves the `prove` command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"

// Node capacity of the search's arena (torva.rc).
inline constexpr int PN_NODE_CAPACITY_DEFAULT = 200000;
extern int pn_node_capacity;

// The search's answer; the budget (centiseconds) it runs within is the time
// manager's proof budget.
extern Move proof_move;

// The side the search tries to prove a win for, in the hand-index encoding
// (0 White, 1 Black). Every run sets it from the side to move.
extern int pn_attacker;
// The forced win has been announced to the server in this game; `new`
// clears it, so the kibitz comes once per game.
extern int win_announced;

// Always from the attacker's point of view.
enum PnStatus : int8_t { PnLost = 0, PnWon = 1, PnUnknown = 2, PnDraw = 3 };

struct PnNode {
    int8_t status;          // a PnStatus, valid once evaluated is set
    uint16_t child_count;   // wider than a byte: a drop position can have more than 255 moves
    int8_t expanded;
    int8_t evaluated;
    int32_t proof;
    int32_t disproof;
    PnNode** children;      // in generation order
    PnNode* parent;         // none for the root
    Move move;              // from the parent; null_move for the root
    // The node keeps the 56 bytes the start-up line reports, on which the
    // node limit for a given memory (and so what a search can prove)
    // depends, although a move became smaller.
    uint8_t reserved[16];
};
static_assert(sizeof(PnNode) == 56, "a proof node is 56 bytes");

inline constexpr int PN_INFINITY = 100000000;   // sums are capped here
inline constexpr int PN_DRAW_NUMBER = 5000;     // draws and repetitions, both numbers
inline constexpr int PN_TIME_CHECK_INTERVAL = 128;
// The search stops while this many node-sized blocks are still free, which
// always leaves room for one more expansion.
inline constexpr int PN_FREE_BLOCKS_RESERVE = 10000;
// The largest arena one run may take, whatever torva.rc asks for: the
// tree is never larger than this many bytes.
inline constexpr size_t PN_ARENA_MAX_BYTES = size_t{1} << 30;
inline constexpr int PN_NODE_CAPACITY_MAX = static_cast<int>(PN_ARENA_MAX_BYTES / sizeof(PnNode));
// Deepest ply at which a node is expanded: its children and their own
// legality tests use the undo-stack entries above it. A node reached
// deeper is scored as a draw.
inline constexpr int PN_MAX_EXPAND_PLY = MAX_PLY - 4;

// hash_key of each position on the current descent, indexed by ply.
extern uint32_t pn_path_keys[MAX_PLY];

// ---- The arena ------------------------------------------------------------
// Room for capacity node records (at least 1, at most PN_NODE_CAPACITY_MAX);
// node records and children arrays are carved from it in sequence and all
// released at once. Returns false when the memory cannot be had.
bool pn_arena_open(int capacity);
void pn_arena_close();
size_t pn_arena_bytes_used();
size_t pn_arena_bytes_total();
// Node-sized blocks not yet carved.
long pn_arena_free_blocks();

// The moves of a proof node: the generated list, in losers only its captures
// when one of them is legal. Returns the count; legality is still to test.
int pn_node_moves(Position& pos, MoveList list);

// ---- The steps of a run ---------------------------------------------------
// The position is the node's position for each of these; the arena must be
// open for expand_pn_node. OR nodes are those whose side to move is
// pn_attacker.
void evaluate_pn_node(Position& pos, PnNode* node);
void set_pn_numbers(Position& pos, PnNode* node);
// Creates the children of node (with their evaluation and numbers). Leaves
// the node unexpanded when the arena has no room for its worst case.
void expand_pn_node(Position& pos, PnNode* node);
// The move the root's children suggest: a proven child at once, otherwise the
// greatest disproof/proof ratio (single precision; only a strictly greater
// ratio replaces, so the first child wins ties). fallback when there are no
// children.
Move choose_proof_move(const PnNode& root, const Move& fallback);

// Runs the search on the current position within the time manager's proof budget and
// pn_node_capacity, prints its verdict and sets proof_move; may set
// game_result and win_announced. Leaves the position as found, ply at 1.
void prove_position(Position& pos);

// Figures of the last run, for the benchmark.
struct PnRunFigures {
    int nodes;                // N: 1 + moves in every expanded list
    int iterations;
    int greatest_ply;
    size_t arena_bytes_used;
    size_t arena_bytes_total;
    long long elapsed_ms;
};
extern PnRunFigures pn_last_run;
