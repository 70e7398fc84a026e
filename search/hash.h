// The transposition tables, the quiescence table, the evaluation cache and
// the search statistics.
#pragma once

#include <cstdint>

enum HashResult : int {
    HashShallow = 0,
    HashUpper = 1,
    HashLower = 2,
    HashExact = 3,
    HashMiss = 4,
};

inline constexpr int NO_MOVE_INDEX = 255;

// Counters reset by every think and printed after the engine's move.
struct SearchStats {
    long nodes;
    long qnodes;
    long tt_stores;
    long tt_probes;
    long tt_hits;
    long ecache_probes;
    long ecache_hits;
    int null_tries;
    int null_cuts;
    int threat_extensions;
    int delta_tries;
    int delta_cuts;
    long check_extensions;
    long razor_drops;
    long razor_material;
    int drop_cuts;
    long fail_highs;
    long first_move_fail_highs;
};
extern SearchStats search_stats;
void reset_search_stats();

// Table sizes (read from the configuration before allocation).
extern int tt_entries;
extern int ecache_entries;

// Allocation prints the start-up lines; a failed allocation stops the
// program with a message and a non-zero status.
void alloc_hash_tables();
void alloc_eval_cache();
void free_hash_tables();
void free_eval_cache();

void store_hash(int score, int alpha, int beta, int move_index, int extend, int depth);
// score is written only for results 1..3; move_index and extend on any key match.
int probe_hash(int depth, int* score, int* move_index, int* extend);
void store_learned_entry(uint32_t key, uint32_t hold, int black_to_move, int move_index,
                         int depth, int score);
void store_quiesce(int score, int alpha, int beta, int move_index);
int probe_quiesce(int* score, int* move_index);
void clear_hash_tables();
void clear_deep_table();

// found (0/1); *score is the cached White-view score when found.
int eval_cache_probe(int* score);
void eval_cache_store(int score);
// Empties the evaluation cache (speed test, variant changes).
void clear_eval_cache();
