#include "proof/pnsearch.h"

int pn_node_capacity = PN_NODE_CAPACITY_DEFAULT;
Move proof_move = null_move;
int proof_time_budget = 0;

void prove_position() { proof_move = null_move; }
