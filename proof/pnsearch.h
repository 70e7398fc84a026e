// The proof-number search: proves or disproves a forced win. It chooses the
// move in suicide and losers and serves the `prove` command.
#pragma once

#include "board/types.h"

// Node capacity of the search's arena (torva.rc).
inline constexpr int PN_NODE_CAPACITY_DEFAULT = 200000;
extern int pn_node_capacity;

// The search's answer and the budget (centiseconds) it runs within.
extern Move proof_move;
extern int proof_time_budget;

// Chooses proof_move within proof_time_budget. For now it finds nothing:
// proof_move is null_move.
void prove_position();
