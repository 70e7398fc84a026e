#include "frontend/config.h"

int config_loaded = 0;
int pn_node_capacity = 200000;
float tropism_scale = 1.0f;
int hand_scaled_tropism = 1;
int drop_reduction = 1;
int unsafe_drop_pruning = 0;
int learn_on_result = 0;
int material_razoring = 1;
int tropism_distance_table[5][9];
int king_attack_table[15][9];
uint8_t tropism_table[5][144][144];

void read_configuration() {}
void build_tropism_tables() {}
