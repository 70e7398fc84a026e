// The strong style's proof search for suicide (giveaway) and losers: a
// depth-first proof-number search over a transposition table. The table has
// a fixed size, so the search runs for as long as it is given; what it
// proved and disproved stays in the table for the next move and the next
// run. Two searches share the table and the time: one tries to prove a win
// for the side to move, the other a win for its opponent (a loss), so that a
// draw is never mistaken for either.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"

// Megabytes of the table; set before the first run (the command line's
// --proof-memory, else the style's default). A changed value takes effect
// at the next run, which then starts from an empty table.
extern int dfpn_table_megabytes;
// Nodes one run may visit, 0 for no limit: a budget that does not depend on
// the machine's speed (tests and benchmarks).
extern long long dfpn_node_budget;

enum class DfpnVerdict : int { Unknown = 0, Won = 1, Lost = 2, Drawn = 3 };

// What the last run found at the root, for the move choice.
struct DfpnRun {
    DfpnVerdict verdict;
    Move move;                 // the winning move (Won), the longest defence (Lost), else null_move
    Move likeliest;            // the move whose win looks nearest (greatest disproof/proof)
    // The moves not proven to lose, the likeliest wins first.
    int candidate_count;
    Move candidates[MAX_MOVES];
    int losing_count;          // root moves proven to lose
    Move losing[MAX_MOVES];
    int root_moves;            // legal root moves
    long long nodes;           // nodes visited by the two searches
    long long elapsed_ms;
    int line_plies;            // length of the printed line
    size_t table_bytes;        // the table's size
    size_t table_bytes_used;   // bytes of entries written so far
};
extern DfpnRun dfpn_last_run;

// Runs the search on the current position within the time manager's proof budget (and
// dfpn_node_budget), prints a summary with the memory used and the verdict
// with its line, and sets proof_move to the winning move or null_move; may
// set game_result and win_announced as the classic search does. Leaves the
// position as found, ply at 1.
void prove_position_dfpn(Position& pos);

// True when move is one the last run proved to lose.
bool dfpn_move_loses(const Move& move);
// Candidates for the alpha-beta search: the first dfpn_candidate_limit of
// the last run's candidates (0: all of them). True for a move outside.
extern int dfpn_candidate_limit;
bool dfpn_move_not_candidate(const Move& move);

// Empties the table (a new game keeps it: a proof holds in any game).
void dfpn_clear_table();
void dfpn_release_table();
