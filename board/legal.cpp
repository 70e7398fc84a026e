#include "board/legal.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"

bool is_legal_move(const MoveList list, int i) {
    make_move(list, i);
    const bool legal = move_was_legal(list, i) != 0;
    unmake_move(list, i);
    return legal;
}

int count_legal_moves(const MoveList list, int count, int enough) {
    int legal = 0;
    for (int i = 0; i < count && legal < enough; ++i)
        if (is_legal_move(list, i)) ++legal;
    return legal;
}

bool side_has_legal_move() {
    MoveList replies;
    generate_moves(replies);
    return count_legal_moves(replies, gen_count, 1) > 0;
}

int legal_move_indices(const MoveList list, int count, int* out) {
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (is_legal_move(list, i)) out[n++] = i;
    return n;
}
