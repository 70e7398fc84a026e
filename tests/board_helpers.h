// Small helpers shared by the board tests: setting up a position and finding
// moves by their coordinate text.
#pragma once

#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "diag/perft_suite.h"

namespace board_test {

inline void set_up(int v, const char* fen, const char* white_hand = "", const char* black_hand = "") {
    static bool keys_ready = false;
    if (!keys_ready) {
        init_zobrist();
        keys_ready = true;
    }
    set_up_perft_position(v, fen, white_hand, black_hand);
}

inline std::string coord(const Move& m) {
    char text[MOVE_TEXT_SIZE];
    format_coord(text, m);
    return text;
}

// The pseudo-legal moves of the position as coordinate texts, in list order.
inline std::vector<std::string> generated_texts() {
    MoveList list;
    generate_moves(list);
    std::vector<std::string> out;
    for (int i = 0; i < gen_count; ++i) out.push_back(coord(list[i]));
    return out;
}

// The generated move with this coordinate text (legal or not); null_move if none.
inline Move generated_move(const std::string& text) {
    MoveList list;
    generate_moves(list);
    for (int i = 0; i < gen_count; ++i)
        if (coord(list[i]) == text) return list[i];
    return null_move;
}

inline int legal_move_count() {
    MoveList list;
    generate_moves(list);
    int n = gen_count, legal = 0;
    for (int i = 0; i < n; ++i) {
        make_move(list, i);
        legal += move_was_legal(list, i);
        unmake_move(list, i);
    }
    return legal;
}

inline std::string san_of(const std::string& text) {
    Move m = generated_move(text);
    if (is_null_move(m)) return "(no such move)";
    char out[MOVE_TEXT_SIZE];
    format_san(out, m);
    return out;
}

// The piece list and the board agree, and the frame is intact.
inline bool piece_list_matches_board() {
    int on_board_count = 0;
    for (int sq = 0; sq < BOARD_CELLS; ++sq) {
        int p = board[sq];
        if (!on_board(sq)) {
            if (p != OffBoard) return false;
            continue;
        }
        if (p < WhitePawn || p > Empty) return false;
        if (is_piece(p)) {
            ++on_board_count;
            int slot = piece_slot[sq];
            if (slot < 1 || slot >= PIECE_SLOTS || piece_squares[slot] != sq) return false;
        }
    }
    int live = 0;
    for (int slot = 1; slot < PIECE_SLOTS; ++slot) {
        int sq = piece_squares[slot];
        if (!sq) continue;
        ++live;
        if (!on_board(sq) || !is_piece(board[sq]) || piece_slot[sq] != slot) return false;
    }
    return piece_squares[0] == 0 && live == on_board_count && live == piece_count;
}

}  // namespace board_test
