// Training positions for the tuner: one line per position, written by the
// self-play and PGN tools and read back by the tuner.
//
//   VARIANT PLACEMENT SIDE WCASTLED BCASTLED MOVED WHITEHAND BLACKHAND RESULT
//
// VARIANT is normal or crazyhouse, PLACEMENT the FEN piece placement, SIDE w
// or b, the castled fields as white_castled and black_castled, MOVED the
// squares whose moved count is not zero (a 64-bit hex mask, bit = rank * 8 +
// file from a1), the hands as piece letters (or "-"), and RESULT the game's
// result for White: 1, 0.5 or 0. The evaluation reads the moved counts and
// the castled flags, which a FEN does not carry.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/holdings.h"
#include "board/fen.h"
#include "board/position.h"
#include "board/types.h"
#include "frontend/loop.h"

namespace records {

inline char piece_letter(int p) {
    switch (p) {
    case WhitePawn: return 'P';   case BlackPawn: return 'p';
    case WhiteKnight: return 'N'; case BlackKnight: return 'n';
    case WhiteBishop: return 'B'; case BlackBishop: return 'b';
    case WhiteRook: return 'R';   case BlackRook: return 'r';
    case WhiteQueen: return 'Q';  case BlackQueen: return 'q';
    case WhiteKing: return 'K';   case BlackKing: return 'k';
    default: return 0;
    }
}

inline int piece_code(char c) {
    for (int p = WhitePawn; p <= BlackBishop; ++p)
        if (piece_letter(p) == c) return p;
    return 0;
}

// The current position as a record line without the result.
inline std::string position_line() {
    Position& pos = game_position();
    std::string s = variant == Normal ? "normal " : "crazyhouse ";
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            const char c = piece_letter(pos.board[make_square(f, r)]);
            if (!c) { ++empty; continue; }
            if (empty) s += static_cast<char>('0' + empty);
            empty = 0;
            s += c;
        }
        if (empty) s += static_cast<char>('0' + empty);
        if (r) s += '/';
    }
    uint64_t moved = 0;
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f)
            if (pos.moved_count[make_square(f, r)] != 0) moved |= uint64_t{1} << (r * 8 + f);
    char tail[96];
    std::snprintf(tail, sizeof tail, " %c %d %d %llx ", pos.white_to_move ? 'w' : 'b', pos.white_castled,
                  pos.black_castled, static_cast<unsigned long long>(moved));
    s += tail;
    for (int hand = 0; hand < 2; ++hand) {
        std::string h;
        for (int p = WhitePawn; p <= BlackBishop; ++p)
            for (int n = 0; n < pos.holdings[hand][p]; ++n) h += piece_letter(p);
        s += h.empty() ? "-" : h;
        s += ' ';
    }
    return s;
}

// Puts a record line on the board (hand values from hand_value, which the
// caller keeps at their defaults). Returns the result for White, or -1 when
// the line is malformed.
inline double set_up_line(const char* line) {
    Position& pos = game_position();
    char var[16], placement[100], side[4], whand[64], bhand[64];
    int wc, bc;
    unsigned long long moved;
    double result;
    if (std::sscanf(line, "%15s %99s %3s %d %d %llx %63s %63s %lf", var, placement, side, &wc, &bc,
                    &moved, whand, bhand, &result) != 9)
        return -1;
    const int v = std::strcmp(var, "normal") == 0 ? Normal : Crazyhouse;
    if (v != variant) {
        variant = v;
        set_piece_values(v);
    }
    std::string fen = std::string(placement) + " " + side + " - - 0 1";
    clear_hands(pos);
    set_board_from_fen(pos, fen.c_str());
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) pos.moved_count[make_square(f, r)] = (moved >> (r * 8 + f)) & 1;
    pos.white_castled = wc;
    pos.black_castled = bc;
    const char* hands[2] = {whand, bhand};
    for (int hand = 0; hand < 2; ++hand)
        for (const char* c = hands[hand]; *c && *c != '-'; ++c)
            if (int p = piece_code(*c)) hand_add(pos, p, hand);
    compute_keys(pos);
    return result;
}

}  // namespace records
