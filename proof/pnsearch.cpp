#include "proof/pnsearch.h"

#include "search/think.h"

void prove_position() { proof_move = null_move; }
