// Every line a search reports: thinking output, status, book move, mate
// announcements and the whisper to the chess server, handed to the
// reporter in force (board/report.h); and the console's texts of the
// thinking lines, which the front end formats from the search state.
#pragma once

#include "board/types.h"

inline constexpr int WHISPER_PV_SIZE = 256;
// The last accepted iteration's line as SAN text, with its hash continuation.
extern char whisper_pv[WHISPER_PV_SIZE];

// Reports an iteration's line (from the engine's own thread only).
void print_pv_line(int score);
// The console's text of that line: depth, score, time, nodes, the root line
// in SAN and the hash continuation. The root move may still be on the board
// (when the root search reports); it is taken back for the writing and made
// again.
inline constexpr int PV_LINE_SIZE = 4096;
void format_pv_line(Position& pos, int score, char* text, int capacity);
// Appends up to n - 1 moves found by following the transposition table from
// the current position, each as "<SAN> ", while they fit in text (of
// capacity bytes).
void append_hash_line(Position& pos, int n, char* text, int capacity);
// Rebuilds whisper_pv from row 1 of the principal variation.
void build_whisper_pv(Position& pos);

// The root search's lines about one root move; san is its text.
void print_new_best(int score, const char* san);
void print_fail_high(int score, const char* san);
void print_fail_low(int score, const char* san);
// The console's text of such a line: the numbers, the move and its mark.
inline constexpr int ROOT_LINE_SIZE = 256;
void format_root_move_line(int score, const char* san, const char* mark, char* text, int capacity);

// A root move about to be searched, numbered from 1 in its pass (shown in
// UCI mode once the search has run a while).
void print_root_move_searched(const Move& move, int number);
// MultiPV: the root search looks for further line number (2 and up) of the
// iteration, 0 when back at the first. A further line's root lines stay
// unprinted; print_further_line shows the line (row 1) once it is found.
void begin_further_line(int number);
void print_further_line(int score);

void print_status_line();
void print_book_line(const Move& move);
void print_mate_announcement(int score);
// Summary of the search for the chess server: depth, score, line, counters,
// time in centiseconds and the speed.
void print_whisper(int score, int elapsed_centis, double elapsed_seconds);
// The counters of the last search. The test suite prints the short form,
// which ends with material and evaluation and leaves out hands and keys.
void print_statistics_block(Position& pos, long elapsed_ms, bool short_form);
