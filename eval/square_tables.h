// Helpers shared by the evaluators: piece-square tables laid out as a
// person reads a board, expanded at compile time to mailbox indexing, and
// the walk over the piece list.
#pragma once

#include <array>

#include "board/position.h"
#include "board/types.h"

// 64 values, rank 8 first, files a..h left to right.
using SquareTable = std::array<int, 64>;
// The same values indexed by mailbox square; frame squares hold 0.
using MailboxTable = std::array<int, BOARD_CELLS>;

// The square on the same file, seen from the other side of the board.
inline constexpr std::array<int, BOARD_CELLS> mirror_square = [] {
    std::array<int, BOARD_CELLS> t{};
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) t[make_square(f, r)] = make_square(f, 7 - r);
    return t;
}();

// The table as White reads it.
constexpr MailboxTable white_view(const SquareTable& rows) {
    MailboxTable t{};
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) t[make_square(f, r)] = rows[(7 - r) * 8 + f];
    return t;
}

// The table read at the square mirrored top to bottom, as Black reads
// White's table.
constexpr MailboxTable black_view(const SquareTable& rows) {
    MailboxTable t{};
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) t[make_square(f, r)] = rows[r * 8 + f];
    return t;
}

// Calls visit(square) for each live piece of the piece list, in slot order.
template <typename Visit>
inline void for_each_piece(Position& pos, Visit&& visit) {
    for (uint64_t live = pos.colour_slots[0] | pos.colour_slots[1]; live; live &= live - 1)
        visit(pos.piece_squares[lowest_bit(live)]);
}

// Evaluators work in White's view; the caller wants the side to move's.
inline int side_to_move_view(Position& pos, int white_score) {
    return pos.white_to_move ? white_score : -white_score;
}
