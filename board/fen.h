// Reading set-up text (FEN). One reader of the placement field serves two
// modes: the lenient reading of setboard, which skips what it cannot use and
// says whether the text was well formed, and the strict checking of UCI's
// position fen, which refuses the text with the first reason it finds.
#pragma once

#include "board/types.h"

// ---- Lenient: setboard, EPD lines, the test and tool positions -------------
// Reads placement, side, castling, en-passant and half-move fields, and in
// crazyhouse and bughouse the hand (bracketed, or as a ninth rank) when the
// text has one; without one the hands stay as they are. fifty_count is the
// half-move field, 0 when there is none. An en-passant field is kept only
// when a pawn really just passed over that empty square. Malformed text never
// writes outside the board; more than MAX_PIECES pieces are not placed.
// The piece list and the keys are built afresh. Returns 1 when the text was
// well formed, 0 when something had to be skipped (the position is then
// whatever could be read).
int set_board_from_fen(Position& pos, const char* text);

// ---- Strict: UCI's position fen ---------------------------------------------
// A word of the text is read up to this many characters less one.
inline constexpr int FEN_WORD_SIZE = 128;

// The fields of a FEN as UCI sends it, checked; the board part may carry the
// crazyhouse hand in brackets and "~" after promoted pieces. Castling rights
// the board cannot have and an en-passant square no pawn has just passed are
// dropped, as the lenient reading drops them.
struct CheckedFen {
    char grid[8][8];                // [rank 8 first][file a first], 0 empty
    char placement[FEN_WORD_SIZE];  // the board part without the hand
    int hand[2][16];                // [0 white, 1 black][piece code]
    bool has_hand;                  // some piece in hand
    char side;                      // 'w' or 'b'
    char castling[8];               // the rights kept, or "-"
    char ep[4];                     // the square kept, or "-"
    long halfmove;
};

// Checks every field (placement, side, castling, en passant, the two move
// counts, nothing after them) and the pieces the variant needs. Returns
// nullptr when the text is sound, otherwise the first reason it is not.
const char* read_checked_fen(const char* text, CheckedFen& f);

// A checked FEN on the board as a new game starts there: the hands are the
// FEN's hand, material counts board and hands, the fifty count is the
// half-move clock (at most 100), the keys are computed afresh.
void set_board_from_checked_fen(Position& pos, const CheckedFen& f);
