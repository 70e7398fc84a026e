// Whether input waits during a search: the search, the proof searches and
// the move choice ask the poll that the front end supplies (the console's
// and xboard's in frontend/input, UCI's in frontend/ucisearch). The core
// never reads standard input itself.
#pragma once

// A poll answers 1 when the running search must stop (a command waits, or
// the protocol's own limits say so).
using InputPoll = int (*)();
// Installs the poll (nullptr: none, input never waits).
void set_input_poll(InputPoll poll);
// The installed poll's answer; 0 without one.
int input_pending();

// A command line as the command loop reads it: 255 characters and the NUL.
inline constexpr int INPUT_LINE_SIZE = 256;
// Asks the user a question (the front end's, handed to the commands that
// ask: the book build, the EPD test): shows the prompt as it is, without a
// line feed, and reads the answer, one command line, into a buffer of
// INPUT_LINE_SIZE bytes. Returns 0 at the end of input (the answer is then
// empty).
using AskUser = int (*)(const char* prompt, char* answer);
