// Start-up, the command loop, the game record and take-backs, and the lines
// printed around the engine's own moves.
#pragma once

#include "board/record.h"
#include "board/types.h"
#include "frontend/input.h"

// The game record (board/record.h) of the engine's game is the loop's:
// the moves it plays (play_opponent_move, play_engine_move) and
// take_back_move are the only moves into and out of it, start_game_record
// starts it afresh.

// ---- Front-end state (defined in loop.cpp) ------------------------------
// The game's position. The game loop owns it: the commands, the protocols
// and the engine's own move work on it, and everything below the front end
// is handed it by reference (a parallel search's helpers copy it).
Position& game_position();
// The game's record (board/record.h), the loop's as well: it is installed as
// the engine's thread's record before main starts.
extern GameRecord game_record;
inline constexpr int SHOW_DIAGRAM_DEFAULT = 1;
inline constexpr int PONDER_DEFAULT = 1;
extern int show_diagram;
extern int ponder_enabled;
extern int keep_hash;         // set by fritz: new keeps tables and book
extern int edit_color;        // 0 white, 1 black
extern long think_start;      // processor clock, milliseconds
extern long think_end;
extern char input_line[INPUT_LINE_SIZE];

// ---- Start-up ---------------------------------------------------------
// The engine as it stands before its first command, built afresh: the
// configuration (torva.rc with StartFiles::Read, else the defaults) and the
// tables of its sizes, the keys, normal chess, the books and learn files
// (Read only), the first game in a fresh position and record, and the start
// state of the front end (UCI's too), the clock, the partner, the proof
// searches and the engine's own search context. Whatever an earlier engine in the process
// left (a test's: learn files, the proof arena, helpers counted) goes.
// main() starts the engine with it, and every test of torva_tests starts
// from it. It installs no reporter: the caller's shows the start-up lines.
// The style and the thread count are the command line's and stay.
enum class StartFiles { Read, None };
void start_engine(StartFiles files);

// ---- Start-up steps, in the order start_engine runs them ---------------
void select_normal_chess();       // variant, piece values and hand values
void report_text_book();          // loads the book, says when there is none
void set_up_first_game();         // initial position, keys, empty tables
void reset_front_end_state();     // flags, ratings, clocks, record
void make_io_unbuffered();
[[noreturn]] void run_command_loop();

// ---- The loop's three stages, in the order run_command_loop runs them ------
// Stage A: when it is the engine's turn, it searches and plays its move or
// announces the end of the game.
void run_engine_turn();
// Stage B: in protocol mode searches on the opponent's time until a line is
// waiting; at the console shows the board and the prompt. Then reads one
// line into input_line; returns 0 at the end of input. While the engine
// sits on its own turn the wait ends on the clock too: SIT_ENDED, no line
// read, the engine is to move.
inline constexpr int SIT_ENDED = 2;
int read_next_line();
// Stage C: plays a typed move or runs a command.
void handle_input_line(char* line);

// ---- Used by the commands ------------------------------------------------
void print_result_line(int result);
// Empties the game record: the current position becomes its start, and a
// finished game is open again (the next search finds a mate or draw anew).
// Every command that changes the position, the hands or the side to move in
// a way a take-back could not undo starts a new record.
void start_game_record();
// Takes back the last game move, hands included, and reopens the game.
void take_back_move();
// Game moves played since the record started, forgotten ones included.
int game_move_number();
// Plays and records a move that did not come from the engine's search (a
// typed move, or a move of a UCI position), extending the book line.
void play_opponent_move(const Move& m);
[[noreturn]] void shut_down();
