// Small helpers shared by the board tests: setting up a position and finding
// moves by their coordinate text.
#pragma once

#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "diag/perft_suite.h"
#include "frontend/loop.h"

namespace board_test {

inline void set_up(Position& pos, int v, const char* fen, const char* white_hand = "", const char* black_hand = "") {
    static bool keys_ready = false;
    if (!keys_ready) {
        init_zobrist(pos);
        keys_ready = true;
    }
    set_up_perft_position(pos, v, fen, white_hand, black_hand);
}

inline std::string coord(const Move& m) {
    char text[MOVE_TEXT_SIZE];
    format_coord(text, m);
    return text;
}

// The pseudo-legal moves of the position as coordinate texts, in list order.
inline std::vector<std::string> generated_texts(Position& pos, GenMode mode = AllMoves) {
    MoveList list;
    generate_moves(pos, list, mode);
    std::vector<std::string> out;
    for (int i = 0; i < pos.gen_count; ++i) out.push_back(coord(list[i]));
    return out;
}

// The generated move with this coordinate text (legal or not); null_move if none.
inline Move generated_move(Position& pos, const std::string& text) {
    MoveList list;
    generate_moves(pos, list);
    for (int i = 0; i < pos.gen_count; ++i)
        if (coord(list[i]) == text) return list[i];
    return null_move;
}

inline int legal_move_count(Position& pos) {
    MoveList list;
    generate_moves(pos, list);
    return count_legal_moves(pos, list, pos.gen_count);
}

inline std::string san_of(Position& pos, const std::string& text) {
    Move m = generated_move(pos, text);
    if (is_null_move(m)) return "(no such move)";
    char out[MOVE_TEXT_SIZE];
    format_san(pos, out, m);
    return out;
}

// The piece list and the board agree, the frame is intact, and king squares,
// hands and hold key are consistent.
inline bool piece_list_matches_board(Position& pos) {
    return position_ok(pos);
}

}  // namespace board_test
