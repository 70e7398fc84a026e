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

// [pawn, bishop, knight, rook, queen][distance 0..8]
extern int tropism_distance_table[5][9];
extern int king_attack_table[15][9];
// [piece kind as above][square a][square b]
extern uint8_t tropism_table[5][144][144];

// Reads torva.rc from the current directory (or uses the defaults), builds
// the tropism tables and allocates the hash tables and evaluation cache.
void read_configuration();
void build_tropism_tables();
