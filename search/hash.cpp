#include "search/hash.h"

SearchStats search_stats;
int tt_entries = 300000;
int ecache_entries = 200000;
void reset_search_stats() { search_stats = SearchStats{}; }
void alloc_hash_tables() {}
void alloc_eval_cache() {}
void free_hash_tables() {}
void free_eval_cache() {}
void store_hash(int, int, int, int, int, int) {}
int probe_hash(int, int*, int*, int*) { return HashMiss; }
void store_learned_entry(uint32_t, uint32_t, int, int, int, int) {}
void store_quiesce(int, int, int, int) {}
int probe_quiesce(int*, int*) { return HashMiss; }
void clear_hash_tables() {}
void clear_deep_table() {}
int eval_cache_probe(int*) { return 0; }
void eval_cache_store(int) {}
void clear_eval_cache() {}
