// Start-up steps that tests of the search and the front end share: the
// tables and the keys, as the engine makes them before its first command.
#pragma once

#include "board/position.h"
#include "eval/cache.h"
#include "search/hash.h"

inline void prepare_engine_tables() {
    alloc_hash_tables();
    alloc_eval_cache();
    init_zobrist();
}
