// The hand of crazyhouse and bughouse.
#pragma once

#include <cstdint>

#include "board/types.h"

// Empties both hands: counts, hold key and hand values.
void clear_hands(Position& pos);
// One more piece in a hand as a set-up gives it: the count and the hold key
// change, the hand value does not. A hand is kept small enough that captures
// and the partner logic's trial pieces always find a key column; a piece past
// that is not added (false).
bool put_in_hand(Position& pos, int piece, int hand);
// Replaces both hands from "holding [white] [black]".
void parse_holding_command(Position& pos, const char* line);
void hand_add(Position& pos, int piece, int hand);
void hand_remove(Position& pos, int piece, int hand);

// Both hands with their key and values, as the game record keeps them around
// each move so that a take-back restores the hands exactly, whatever a
// holding command did in between. Counts stay below 256 (HAND_LIMIT).
struct HandState {
    unsigned char counts[2][16];
    int white_hand_value, black_hand_value;
    uint32_t hold_key;
};
void save_hands(const Position& pos, HandState& s);
void restore_hands(Position& pos, const HandState& s);
