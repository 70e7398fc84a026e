/*
 * Each test plays the move on pos itself and takes it back, so pos changes during a call;
 * counting, listing and the Losers rule all rest on that test.
 */
#include "board/legal.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/state.h"

bool is_legal_move(Position& pos, const MoveList list, int i) {
    make_move(pos, list, i);
    const bool legal = move_was_legal(pos, list, i) != 0;
    unmake_move(pos, list, i);
    return legal;
}

int count_legal_moves(Position& pos, const MoveList list, int count, int enough) {
    int legal = 0;
    for (int i = 0; i < count && legal < enough; ++i)
        if (is_legal_move(pos, list, i)) ++legal;
    return legal;
}

bool side_has_legal_move(Position& pos) {
    MoveList replies;
    // This overwrites pos.gen_count, so a caller still needing the count of its own list must save
    // it first.
    generate_moves(pos, replies);
    return count_legal_moves(pos, replies, pos.gen_count, 1) > 0;
}

int legal_move_indices(Position& pos, const MoveList list, int count, int* out) {
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (is_legal_move(pos, list, i)) out[n++] = i;
    return n;
}

bool losers_capture_obliged(Position& pos, const MoveList list, int count) {
    if (variant != Losers) return false;
    // Quiet moves and drops fail the cheap test and are never made; en passant carries the pawn in
    // captured, so it counts.
    for (int i = 0; i < count; ++i)
        if (list[i].captured != Empty && is_legal_move(pos, list, i)) return true;
    return false;
}
