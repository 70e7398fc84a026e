/*
 * Keeps a game's history in parallel arrays, so that moves can be taken back and earlier positions
 * compared. Move k leads from position k to position k + 1, so the position arrays hold one entry
 * more than the move arrays. Recording and take-back both pass the undo record through
 * undo_stack[0] and reset pos.ply, so neither may run on a pos that is inside a search line.
 */
#include "board/record.h"

#include <cstring>

#include "board/makemove.h"

namespace {

GameRecord record_without_game_loop;

}  // namespace

constinit thread_local GameRecord* thread_record = &record_without_game_loop;

void record_position(GameRecord& r, const Position& pos, int index) {
    r.keys[index] = pos.hash_key;
    r.castling[index] = static_cast<uint8_t>(castling_rights(pos));
    r.hold_keys[index] = pos.hold_key;
}

void restart_record(GameRecord& r, const Position& pos) {
    r.ply = 0;
    r.forgotten = 0;
    std::memset(r.moves, 0, sizeof r.moves);
    std::memset(r.undos, 0, sizeof r.undos);
    record_position(r, pos, 0);
}

namespace {

// A full record drops its oldest moves and keys so that the game goes on.
void forget_oldest_moves(GameRecord& r) {
    const int kept = r.ply - RECORD_FORGET_PLIES;
    // A full record keeps 2052 moves and shifts by 2048, so source and target overlap and memcpy
    // would not do.
    std::memmove(r.moves, r.moves + RECORD_FORGET_PLIES, kept * sizeof r.moves[0]);
    std::memmove(r.undos, r.undos + RECORD_FORGET_PLIES, kept * sizeof r.undos[0]);
    std::memmove(r.hands_before, r.hands_before + RECORD_FORGET_PLIES, kept * sizeof r.hands_before[0]);
    std::memmove(r.hands_after, r.hands_after + RECORD_FORGET_PLIES, kept * sizeof r.hands_after[0]);
    // Positions outnumber moves by one: with 2052 moves kept, 2053 keys move, the last being the
    // board's.
    std::memmove(r.keys, r.keys + RECORD_FORGET_PLIES, (kept + 1) * sizeof r.keys[0]);
    std::memmove(r.castling, r.castling + RECORD_FORGET_PLIES, (kept + 1) * sizeof r.castling[0]);
    std::memmove(r.hold_keys, r.hold_keys + RECORD_FORGET_PLIES, (kept + 1) * sizeof r.hold_keys[0]);
    r.ply = kept;
    r.forgotten += RECORD_FORGET_PLIES;
}

}  // namespace

void record_move(GameRecord& r, Position& pos, const Move& m) {
    if (r.ply >= GAME_RECORD_PLIES) forget_oldest_moves(r);
    pos.ply = 0;
    r.moves[r.ply] = m;
    save_hands(pos, r.hands_before[r.ply]);
    make_one_move(pos, m);
    r.undos[r.ply] = pos.undo_stack[0];
    save_hands(pos, r.hands_after[r.ply]);
    r.ply += 1;
    record_position(r, pos, r.ply);
}

bool take_back_recorded_move(GameRecord& r, Position& pos) {
    if (r.ply <= 0) return false;
    r.ply -= 1;
    pos.undo_stack[0] = r.undos[r.ply];
    restore_hands(pos, r.hands_after[r.ply]);
    // Ply 1 is the state just after one move, whose undo record sits in slot 0.
    pos.ply = 1;
    unmake_one_move(pos, r.moves[r.ply]);
    pos.ply = 0;
    restore_hands(pos, r.hands_before[r.ply]);
    return true;
}

void shift_record_keys(GameRecord& r, uint32_t change) {
    // Includes index r.ply, the position on the board; being an XOR, the same change applied twice
    // cancels out.
    for (int k = 0; k <= r.ply; ++k) r.keys[k] ^= change;
}
