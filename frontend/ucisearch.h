// A UCI search: the commands that reach the running `go` (its limits are
// the time manager's) through the input poll. A waiting line is read
// whole: isready is answered at once, stop, ponderhit and quit act on the
// search, and any other line is kept, in order, for the command loop
// after the bestmove. Input is read whatever arrives: lines beyond the few
// kept are answered with an info string and dropped.
#pragma once

// Lines of UCI input can be long: the position line of a game of 4,000
// plies (at most six characters a move) fits with room to spare.
inline constexpr int UCI_LINE_SIZE = 32768;

// The protocol's state of the running go; its limits are the time
// manager's (time_manager.limits: infinite, ponder, nodes, the clocks).
struct UciSearch {
    int stop;  // stop or quit arrived (or input ended while waiting for stop)
    int quit;  // quit arrived
};
extern UciSearch uci_search;

// The input poll of a UCI search (installed with set_input_poll in UCI
// mode): 1 when the search must stop.
int uci_input_pending();
// What a line that arrives during a search does: isready is answered,
// stop/quit/ponderhit act on the search, anything else is queued for the
// command loop.
void uci_search_line(const char* line);
// After the search: while go infinite or go ponder is still in force, reads
// commands (as during the search) until stop, ponderhit or quit.
void uci_wait_for_stop();

// What the command loop gets next: a line, a line longer than the buffer
// (cut), the note that lines were dropped during a search (how many of them
// were position and go lines: the interface's position is then unknown, and
// each go still owes a bestmove), or the end of input.
enum UciInputKind : int { UciInputEnd, UciInputLine, UciInputTooLong, UciInputLost };
struct UciInput {
    UciInputKind kind;
    int lost_positions;
    int lost_gos;
};

// The next command line: a queued one first, then standard input.
UciInput uci_next_line(char* buffer);

// Forgets the lines kept for the command loop and an end of input already
// read: standard input starts anew (for tests that give it new contents).
void reset_uci_input();
