// The crazyhouse king-safety tables: tropism by distance to the enemy king
// and the king-attack table. They start from built-in values; torva.rc may
// replace them (scaled) before build_tropism_tables derives the square table.
#pragma once

#include <cstdint>

// Piece kinds of the tropism tables, in the order torva.rc lists them.
enum TropismKind : int { TropismPawn = 0, TropismBishop, TropismKnight, TropismRook, TropismQueen };
inline constexpr int TROPISM_KINDS = 5;

inline constexpr float TROPISM_SCALE_DEFAULT = 1.0f;
inline constexpr int HAND_SCALED_TROPISM_DEFAULT = 1;
extern float tropism_scale;
extern int hand_scaled_tropism;

// [kind][distance 0..8]; entries 0 and 8 are never configured.
extern int tropism_distance_table[TROPISM_KINDS][9];
// [opponent's hand in hundreds, 0..14][attacked squares next to the king]
extern int king_attack_table[15][9];
// [kind][square a][square b]: the distance entry for the two squares, low 8 bits
extern uint8_t tropism_table[TROPISM_KINDS][144][144];

// Puts the scale, the switch and both tables back to their built-in values.
void set_tropism_defaults();
// Derives tropism_table from tropism_distance_table; may be run again.
void build_tropism_tables();
