// What the engine tells the person or the program it plays for. The core
// (board up to play) never prints: it hands each line of output to the
// reporter the front end has installed, which shows it in its protocol's
// form (frontend/console: the console and xboard texts; frontend/ucioutput:
// UCI's info lines). Called once per line of output, never per node, and
// only from the engine's own thread.
#pragma once

#include "board/types.h"

// What a line of text is about. The console and xboard show every kind as
// it is; UCI shows each as "info string" and drops empty lines.
enum class LineKind : int {
    Status,      // xboard's stat01 line
    Statistics,  // the counters after a search
    Book,        // opening books, book building and result learning
    Proof,       // proof-number search results and lines
    Server,      // a command to the chess server: tellics whisper, kibitz, set, abort, flag
    Partner,     // a tell to the bughouse partner (tellics ptell ...)
    Error,       // something the user asked for could not be done
    Note,        // anything else for a person: table sizes, the game phase
};

// The root search's line about one root move: a new best move ("!"), a
// fail high ("!!") or a fail low ("??").
enum class RootLine : int { NewBest, FailHigh, FailLow };

class Reporter {
public:
    virtual ~Reporter() = default;
    // An iteration's line: row 1 of the principal variation with its score,
    // as the search state holds it (search/output.h formats it).
    virtual void iteration(int score) = 0;
    // A root move's line; san is its text.
    virtual void root_move(RootLine kind, int score, const char* san) = 0;
    // A root move about to be searched, numbered from 1 in its pass.
    virtual void root_move_searched(const Move& move, int number) = 0;
    // MultiPV: the root search looks for further line number (2 and up), 0
    // when back at the first; further_line shows the line found (row 1).
    virtual void begin_further_line(int number) = 0;
    virtual void further_line(int score) = 0;
    // The move the opening book plays.
    virtual void book_move(const Move& move) = 0;
    // One line of text, without its line feed.
    virtual void line(LineKind kind, const char* text) = 0;
};

// The reporter in force; until a front end installs one, nothing is shown.
Reporter& reporter();
// Installs a reporter (nullptr: the silent one). The front end keeps it
// alive while it is installed.
void set_reporter(Reporter* r);

// Formats one line (printf-style, no line feed) and reports it.
void report(LineKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
