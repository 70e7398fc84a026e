// Checks shared by the targets whose code answers with a move.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "board/legal.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/types.h"
#include "frontend/loop.h"

namespace fuzz {

// A move handed back by the books or the search must be null_move or one of
// the position's legal moves, field for field.
inline void check_move_is_legal(const Move& m, const char* who) {
    Position& pos = game_position();
    if (is_null_move(m)) return;
    MoveList list;
    generate_moves(pos, list);
    const int n = pos.gen_count;
    for (int i = 0; i < n; ++i)
        if (same_move(list[i], m) && is_legal_move(pos, list, i)) return;
    std::fprintf(stderr, "\n==== %s answered a move that is not legal: %d-%d\n", who, m.from, m.to);
    std::abort();
}

}  // namespace fuzz
