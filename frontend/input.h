// Standard input of the console and xboard: the poll a search asks while it
// runs, and the reading of whole command lines.
#pragma once

#include "search/input.h"

// The console's and xboard's input poll (installed with set_input_poll): 1
// when the running search must stop. Reads at most one character of a
// waiting line and puts it back, so the command loop still reads the line
// whole; only "?" (move now) and a "." line (report the status line) are
// consumed. End of input counts as a waiting line, and ends the engine's
// own search in the drop variants too. Always 0 outside protocol mode: a
// console search is never interrupted.
int console_input_pending();

// 1 when a byte can be read from standard input without blocking (a
// regular file always has one; so has a closed pipe or end of input).
int stdin_has_byte();
// 1 when standard input is a regular file (nobody waits on the far side).
int stdin_is_file();
// Waits up to the given centiseconds for such a byte: 1 when one came.
int stdin_wait_byte(long centis);

// Reads one line of standard input into buffer (INPUT_LINE_SIZE bytes): the
// first 255 characters are kept, the rest of a longer line is dropped, and
// neither the line feed nor a carriage return before it is stored. Returns 0
// when input has ended and nothing was read (buffer is then empty).
int read_command_line(char* buffer);

// The console's way to ask the user (an AskUser): prints the prompt on
// standard output and reads the answer with read_command_line.
int ask_user(const char* prompt, char* answer);
