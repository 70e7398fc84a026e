// Building the variant's binary book from a collection of games in PGN.
#pragma once

#include <gdbm.h>

#include "board/types.h"

#include <cstdint>

#include "search/input.h"

// The record format shared with probing and learning: a 4-byte key and a
// 4-byte occurrence count, both unsigned and little-endian.
inline constexpr int BOOK_BLOCK_SIZE = 16384;
// A position reaches the book with this many occurrences.
inline constexpr uint32_t BOOK_MIN_COUNT = 5;
// Only the positions after the first this many plies of a game are stored.
inline constexpr int BOOK_GAME_PLIES = 40;
// Longest PGN move token kept; the rest of a longer one is read and dropped.
inline constexpr int PGN_TOKEN_CHARS = 255;

// The book database of the current variant ("nbook.bin" and so on).
const char* binary_book_name();
// The position's book key: hash_key, XOR 1 with Black to move.
uint32_t book_key(Position& pos);

void put_u32_le(unsigned char* out, uint32_t value);
uint32_t get_u32_le(const unsigned char* in);
// Writes count under key as a book record (4-byte little-endian key and
// value); the library's answer, 1 when flag is GDBM_INSERT and the key exists.
int store_book_record(GDBM_FILE db, uint32_t key, uint32_t count, int flag);

// Asks for the PGN file and the KeyCache size, replays the games and
// writes the book; the board then holds a new game. A refused KeyCache size
// ends the command with the old book untouched; the other set-up failures
// end the program with status 1.
void build_binary_book(Position& pos, AskUser ask);
