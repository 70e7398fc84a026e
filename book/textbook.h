// The per-variant text opening books: one opening line per text line, moves
// as four-character coordinate texts, with marks that steer the choice.
#pragma once

#include <cstdint>

#include "board/types.h"

inline constexpr int TEXT_BOOK_LINES = 4000;
inline constexpr int TEXT_BOOK_LINE_CHARS = 80;  // 20 moves of four characters
inline constexpr int TEXT_BOOK_MOVE_SLOTS = 21;  // slot k marks move k (1..20)

enum BookMark : int {
    MarkNone = 0,
    MarkGood = 1,         // "!": only good moves are candidates once one is found
    MarkBad = 2,          // "?": never a candidate
    MarkInteresting = 3,  // "!?" or "??"
    MarkEven = 4,         // "="
    MarkDubious = 5,      // "?!" or "!!": never a candidate
};

struct TextBook {
    char lines[TEXT_BOOK_LINES][TEXT_BOOK_LINE_CHARS + 1];
    uint8_t marks[TEXT_BOOK_LINES][TEXT_BOOK_MOVE_SLOTS];
    int line_count;
};
extern TextBook text_book;

// The book file of the current variant ("normal.opn" and so on).
const char* text_book_name();
// 1 when the book file of the current variant (in the current directory, or
// else in the data folder of an installed engine) was opened and read, 0 when it
// cannot be opened (the book is then empty).
int load_text_book();
// The book of a named file, for tests and tools; same rules and answer.
int load_text_book_file(const char* file_name);
// A legal book move for the position after book_line_plies moves of
// book_line, or null_move. Seeds the random generator from the clock.
Move choose_text_book_move(Position& pos);
// The same choice with the random generator as it stands.
Move pick_text_book_move(Position& pos);
