// Sets of board squares as 64-bit words, beside the mailbox: the fast paths
// of generation and attack tests use them to skip empty rays and pieces that
// have nothing to capture, while the mailbox stays the position itself.
#pragma once

#include <array>
#include <cstdint>

#include "board/types.h"

using SquareSet = uint64_t;

// Bit index of a mailbox square: file + 8 * rank (a1 = 0, h8 = 63); frame
// squares have none (-1).
inline constexpr std::array<int8_t, BOARD_CELLS> bit_index = [] {
    std::array<int8_t, BOARD_CELLS> t{};
    for (int sq = 0; sq < BOARD_CELLS; ++sq) t[sq] = -1;
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) t[make_square(f, r)] = static_cast<int8_t>(f + 8 * r);
    return t;
}();

// The mailbox square of a bit index.
inline constexpr std::array<uint8_t, 64> square_of_bit = [] {
    std::array<uint8_t, 64> t{};
    for (int b = 0; b < 64; ++b) t[b] = static_cast<uint8_t>(make_square(b % 8, b / 8));
    return t;
}();

// The set holding one square (the empty set for frame squares).
inline constexpr std::array<SquareSet, BOARD_CELLS> square_bit = [] {
    std::array<SquareSet, BOARD_CELLS> t{};
    for (int sq = 0; sq < BOARD_CELLS; ++sq)
        t[sq] = bit_index[sq] < 0 ? 0 : SquareSet{1} << bit_index[sq];
    return t;
}();

// The eight line directions as mailbox steps, in the order the queen walks
// them. A positive step raises the bit index, so the nearest square of a
// ray is its lowest bit for the first, third, fifth and seventh directions.
inline constexpr int line_steps[8] = {13, -13, 11, -11, 12, -12, 1, -1};
enum LineDirection : int { NorthEast, SouthWest, NorthWest, SouthEast, North, South, East, West };

// The squares a line from a board square crosses before it leaves the board.
inline constexpr auto line_rays = [] {
    std::array<std::array<SquareSet, BOARD_CELLS>, 8> t{};
    for (int d = 0; d < 8; ++d)
        for (int sq = 0; sq < BOARD_CELLS; ++sq) {
            if (bit_index[sq] < 0) continue;
            SquareSet s = 0;
            for (int to = sq + line_steps[d]; to >= 0 && to < BOARD_CELLS && bit_index[to] >= 0;
                 to += line_steps[d])
                s |= square_bit[to];
            t[d][sq] = s;
        }
    return t;
}();

constexpr SquareSet leaper_set(int sq, const int (&steps)[8]) {
    SquareSet s = 0;
    for (int step : steps) {
        int to = sq + step;
        if (to >= 0 && to < BOARD_CELLS) s |= square_bit[to];
    }
    return s;
}

inline constexpr int knight_steps[8] = {10, -10, 14, -14, 23, -23, 25, -25};
inline constexpr int king_step_set[8] = {13, -13, 11, -11, 12, -12, 1, -1};

// The squares a knight or a king on a square reaches.
inline constexpr auto knight_reach = [] {
    std::array<SquareSet, BOARD_CELLS> t{};
    for (int sq = 0; sq < BOARD_CELLS; ++sq)
        if (bit_index[sq] >= 0) t[sq] = leaper_set(sq, knight_steps);
    return t;
}();
inline constexpr auto king_reach = [] {
    std::array<SquareSet, BOARD_CELLS> t{};
    for (int sq = 0; sq < BOARD_CELLS; ++sq)
        if (bit_index[sq] >= 0) t[sq] = leaper_set(sq, king_step_set);
    return t;
}();

inline int lowest_bit(SquareSet s) { return __builtin_ctzll(s); }
inline int highest_bit(SquareSet s) { return 63 - __builtin_clzll(s); }

// The first occupied square of a ray from sq in direction d, or 0 when the
// ray meets nothing before the frame.
template <int D>
inline int first_occupied(int sq, SquareSet occupied) {
    const SquareSet hit = line_rays[D][sq] & occupied;
    if (!hit) return 0;
    return square_of_bit[(D & 1) == 0 ? lowest_bit(hit) : highest_bit(hit)];
}
