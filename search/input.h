// Polling standard input during a search, without a thread.
#pragma once

// 1 when the running search must stop. Reads at most one character of a
// waiting line and puts it back, so the command loop still reads the line
// whole; only "?" (move now) and a "." line (print the status line) are
// consumed. End of input counts as a waiting line. Always 0 outside
// protocol mode: a console search is never interrupted.
int input_pending();

// 1 when a byte can be read from standard input without blocking (a
// regular file always has one; so has a closed pipe or end of input).
int stdin_has_byte();
