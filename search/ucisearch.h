// A UCI search: the limits of the running `go` and the commands that reach
// it through the input poll. A waiting line is read whole: isready is
// answered at once, stop, ponderhit and quit act on the search, and any
// other line is kept, in order, for the command loop after the bestmove.
#pragma once

// Lines of UCI input can be long (a game's moves after "position").
inline constexpr int UCI_LINE_SIZE = 8192;

// Budget of a search that only stop, ponderhit, a depth or a node count
// ends (centiseconds: about eleven days).
inline constexpr int UCI_UNLIMITED_CS = 100000000;

struct UciSearch {
    int infinite;       // go infinite, or go without limits: bestmove only after stop
    int pondering;      // go ponder, until ponderhit or stop
    int stop;           // stop or quit arrived (or input ended while waiting for stop)
    int quit;           // quit arrived
    long node_limit;    // 0: none
    int movetime_cs;    // go movetime, 0: none
    // The clock's safety net: the search stops at this elapsed time whatever
    // the budget says (0: none).
    int hard_limit_cs;
};
extern UciSearch uci_search;

// The input poll of a UCI search (input_pending in UCI mode): 1 when the
// search must stop.
int uci_input_pending();
// What a line that arrives during a search does: isready is answered,
// stop/quit/ponderhit act on the search, anything else is queued for the
// command loop.
void uci_search_line(const char* line);
// Sets the budget of a search that was pondering and now counts as the
// engine's own: from this moment, by movetime or by the clocks.
void uci_ponderhit();
// The clock's safety net from the engine's remaining time less the move
// overhead: the search stops once elapsed_cs() passes from_cs plus most of
// that time.
void uci_set_hard_limit(int from_cs);
// After the search: while go infinite or go ponder is still in force, reads
// commands (as during the search) until stop, ponderhit or quit.
void uci_wait_for_stop();

// The next command line: a queued one first, then standard input. Returns
// 0 at the end of input; a line longer than the buffer comes back cut, with
// *too_long set.
int uci_next_line(char* buffer, bool* too_long);
