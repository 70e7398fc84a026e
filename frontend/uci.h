// UCI mode: the command loop of an interface that speaks the Universal Chess
// Interface. The same position, search, time allocation and input poll
// serve it as the console and xboard modes; only the lines differ.
#pragma once

// Entered by the `uci` command; answers with the engine's id, options and
// uciok, then reads UCI commands until quit or the end of input.
[[noreturn]] void run_uci_mode();
// The same, entered from the command line (torva --uci) before any console
// output: no prompt is waiting for its line feed.
[[noreturn]] void start_uci_mode();

// Hash option value: megabytes of the three transposition tables and the
// evaluation cache together, and the table sizes a value gives.
inline constexpr int UCI_HASH_MIN_MB = 1;
inline constexpr int UCI_HASH_MAX_MB = 1024;
int hash_megabytes_now();
void table_sizes_for_megabytes(int megabytes, int* tt_entries_out, int* ecache_entries_out);

// The two halves of run_uci_mode: the mode's state, output and input, its
// id, options and uciok; then one command line of standard input, run (0 at
// the end of input, when run_uci_mode ends the process).
void enter_uci_mode();
int run_next_uci_line();

// UCI's output and input: installs the UCI reporter (frontend/ucioutput.h)
// and UCI's input poll (frontend/ucisearch.h); run_uci_mode does so first.
void use_uci_io();

// Runs one command line as the UCI loop does, without reading standard
// input for it (tests drive the front end through this).
void run_uci_command(const char* line);

// Sets up "startpos|fen ... [moves ...]" (the text after "position").
// Returns 0 and writes a reason to error (of error_size bytes) when the text
// is refused; the position is then the last one that was accepted.
int set_uci_position(const char* text, char* error, int error_size);
