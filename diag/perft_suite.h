// Reference perft tables: rows of per-depth leaf counts, and the set-up of a
// row's position, shared by the unit tests and the perft benchmark.
#pragma once

#include "board/types.h"

inline constexpr int PERFT_TEXT = 128;

struct PerftRow {
    char id[PERFT_TEXT];
    int variant;
    char fen[PERFT_TEXT];
    char white_hand[PERFT_TEXT];
    char black_hand[PERFT_TEXT];
    int depth;
    long leaves;
};

// Variant by its protocol name ("normal", "crazyhouse", "bughouse",
// "suicide" or "giveaway", "losers"); -1 for anything else.
int variant_from_name(const char* name);

// Reads a tab-separated table (id, variant, fen, white hand, black hand,
// depth, leaves, note; lines starting with '#' and the header are skipped).
// Returns the number of rows stored, at most capacity; -1 when the file
// cannot be opened.
int read_perft_table(const char* path, PerftRow* rows, int capacity);

// Installs variant, piece values, the FEN and both hands (as the holding
// command gives them) and starts from ply 0 with fresh keys.
void set_up_perft_position(Position& pos, int variant, const char* fen, const char* white_hand,
                           const char* black_hand);

// Leaves of the legal move tree at exactly this depth.
long perft_leaves(Position& pos, int depth);
