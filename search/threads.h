// The strong style's parallel search: helper threads that search the same
// root as the engine's own thread, each with its own copy of the position
// (the per-thread globals of the board and the evaluation) and its own
// search context (search/context.h), sharing the transposition, quiescence,
// evaluation and pawn tables. The helpers never print and never decide:
// they fill the shared tables, from which the engine's own thread (the one
// that polls the input, keeps the clock and reports) takes its moves and
// scores. The classic style always searches on one thread.
#pragma once

#include "search/context.h"

// Upper bound of the threads a search may use, whatever the machine says.
inline constexpr int MAX_SEARCH_THREADS = 256;

// The number of processors the machine reports (at least 1, at most
// MAX_SEARCH_THREADS).
int machine_cores();

// Threads asked for (UCI Threads, xboard cores); 1 at start-up.
int requested_threads();
// Keeps n within 1 .. machine_cores().
void set_requested_threads(int n);
// Threads the next search runs on: the request in the strong style, 1 in
// the classic style.
int threads_for_search();

// The helpers of one search: started from the current position (the search
// root) when made, when there are any to start, and stopped and joined when
// stop() is called or the object goes; each deepens at most to
// iteration_limit. The root must be set up (ply, the line's key history,
// the position) and the shared tables cleared as the search wants them
// before it is made.
class HelperThreads {
public:
    HelperThreads(const Position& root, int iteration_limit);
    ~HelperThreads();
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;
    // Asks every helper to stop and waits until each has ended.
    void stop();
};

// The own thread is unwinding its search: the helpers are asked to stop at
// once, so that they unwind beside it (HelperThreads::stop still waits for
// them).
void ask_helpers_to_stop();

// The own thread polls the input and the clock when its node count is a
// multiple of this: every 4096 nodes alone, every 1024 while helpers run
// (they take processor time from it, and its answers must not slow down).
extern int own_poll_mask;

// A helper's part of the stop test (c is the helper's context): true when
// its search has to unwind. Every helper looks at it within a thousand
// nodes, so that all stop within a millisecond or two of the engine's own
// thread.
bool helper_must_stop(const SearchContext& c);

// The engine's own thread has finished the iteration of this depth (its
// window settled): helpers still on it or shallower move on.
void note_finished_iteration(int depth);
// The deepest iteration finished so far by any thread of the running
// search with helpers (0 without helpers).
int deepest_finished_iteration();

// A helper's finished iteration: its depth, score, move (the index in the
// root's generated list) and principal variation (moves 1 .. line_length - 1
// of row 1, as in the context's pv_table).
struct HelperIteration {
    int depth = 0;  // 0: no helper has finished an iteration
    int score = 0;
    Move move{};
    int move_index = -1;
    Move line[MAX_PLY]{};
    int line_length = 0;
};
// The deepest iteration a helper of the last search with helpers finished
// (the first one to finish that depth); depth 0 when none did. Read it once
// the helpers have stopped.
HelperIteration deepest_helper_iteration();

// Nodes of the running (or last) search on every thread: the own context's
// count plus what the helpers have reported so far.
long searched_nodes();
