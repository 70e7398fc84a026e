// The configuration file torva.rc: table sizes, search switches and the
// crazyhouse evaluation tables.
#pragma once

#include <cstdint>

extern int config_loaded;
extern int pn_node_capacity;
extern float tropism_scale;
extern int hand_scaled_tropism;
extern int drop_reduction;
extern int unsafe_drop_pruning;
extern int learn_on_result;
extern int material_razoring;

inline constexpr int PN_NODE_CAPACITY_DEFAULT = 200000;

// Piece kinds of the tropism tables, in the order the file lists them.
enum TropismKind : int { TropismPawn = 0, TropismBishop, TropismKnight, TropismRook, TropismQueen };
inline constexpr int TROPISM_KINDS = 5;

// [kind][distance 0..8]; entries 0 and 8 are never configured.
extern int tropism_distance_table[TROPISM_KINDS][9];
// [opponent's hand in hundreds, 0..14][attacked squares next to the king]
extern int king_attack_table[15][9];
// [kind][square a][square b]: the distance entry for the two squares, low 8 bits
extern uint8_t tropism_table[TROPISM_KINDS][144][144];

// Reads torva.rc from the current directory (or uses the defaults), builds
// the tropism tables and allocates the hash tables and evaluation cache.
// Every value starts from its default, so a file that ends early keeps the
// defaults of what it did not give; table values from the file are scaled
// by tropism_scale as they are read.
void read_configuration();
// Derives tropism_table from tropism_distance_table; may be run again.
void build_tropism_tables();
// Puts every configuration value back to its built-in default.
void set_configuration_defaults();
