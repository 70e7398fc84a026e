// What every fuzz target shares: the engine started in-process once, a fresh
// game per input, the input as the engine's standard input, and the check of
// the position's invariants that runs after every command.
//
// The targets read and write the engine's files (torva.rc, books, learn
// files, suites) in the current folder: run them in a scratch folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Start-up as main does it, once per process: small tables (a torva.rc of
// the harness's own is written first), keys, learn files, the first game.
// Output is sent to /dev/null unless TORVA_FUZZ_OUTPUT is set.
void start_engine();

// The state of a freshly started engine before its first command: normal
// chess, console mode, empty game record, empty learn files. Searches stop
// after their first iteration, so that a command session stays fast.
void new_game();

// The engine's standard input becomes these bytes, read from the first one;
// once they are used up the engine sees the end of its input.
void set_stdin(const uint8_t* data, size_t size);
void set_stdin(const std::string& text);

// Writes a file in the current folder.
void write_file(const char* name, const uint8_t* data, size_t size);

// The outcome of screening a line before stage C runs it.
enum class LineUse {
    Run,   // run it
    Skip,  // leave it out: it has a target of its own or only costs time
    End,   // it would end the process: the session ends here
};
// Decides as the command table would whether a line may run in a session:
// quit, uci and exit (outside analysis) end it; test, book and speed (which read
// their own files and run long) are left out, as is a perft deeper than two
// plies. prove runs: the harness's torva.rc keeps its tree small.
LineUse screen_line(const char* line);

// Cuts the engine's clock and a fixed move time to a fraction of a second:
// whatever level or time an input set, a search the clock has to stop (a
// first iteration that a crowded position made huge) then ends within a
// fraction of a second.
void cut_clocks_short();

// The engine's turn as the loop takes it, on clocks cut short.
void run_engine_turn_on_short_clocks();

// Runs the loop's three stages on the lines of standard input until it ends
// (or a line would end the process), checking the position after the
// engine's turn and after every line.
void run_session();

// Checks what must hold between two commands and aborts with a report when
// something does not: the position check of the board, the piece list
// against the board, material against the piece values, hands and hold key,
// ply 0 and the game record's bounds, and the repetition key of the current
// position; then perft to two plies from the position and from the same
// position rebuilt from its FEN and holding text must agree, and the walk
// must leave the position exactly as it found it. In edit mode only the
// board and hands are checked (placed pieces join the piece list on leaving
// it). after names the command, for the report.
void check_position(const char* after);

// FEN of the current position (promoted pieces marked with "~"), and the
// holding line that gives both hands.
std::string position_fen();
std::string holding_line();

}  // namespace fuzz
