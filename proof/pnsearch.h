// The proof-number search: proves or disproves a forced win.
#pragma once

// Chooses proof_move (search/think.h) within proof_time_budget. For now it
// finds nothing: proof_move is null_move.
void prove_position();
