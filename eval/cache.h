// The evaluation cache, shared by every evaluator and by every search
// thread (the engine's own and each helper of a parallel search: one table,
// no lock, see EvalCacheEntry), and the allocation of zero-filled tables that
// the hash tables use as well. Its counters are each thread's.
#pragma once

#include <cstdint>

#include "board/types.h"

// Read and written as one word, so that the search threads share the cache
// without a lock and never see the key of one write with the score of another.
struct alignas(8) EvalCacheEntry {
    uint32_t key;    // hash_key alone: no side, holdings, variant or phase
    int32_t score;   // White's view
};
static_assert(sizeof(EvalCacheEntry) == 8, "an evaluation cache entry is 8 bytes");

// Size read from the configuration before allocation.
inline constexpr int ECACHE_ENTRIES_DEFAULT = 200000;
extern int ecache_entries;

// Before allocation it points at one zeroed entry of its own, so a stray
// probe finds nothing rather than crashing.
extern EvalCacheEntry* eval_cache;

// Probe counters, reset with the search statistics by every think.
struct EvalCacheStats {
    long probes;
    long hits;
};
extern constinit thread_local EvalCacheStats eval_cache_stats;

// Allocation prints the start-up line; a failed allocation stops the program
// with a message and status 1. Allocating again replaces the cache; a fresh
// cache is zero-filled.
void alloc_eval_cache();
void free_eval_cache();

// found (0/1); *score is the cached White-view score when found.
int eval_cache_probe(Position& pos, int* score);
void eval_cache_store(Position& pos, int score);
// Empties the evaluation cache: its key is the board alone, so entries
// written under one variant would answer for another.
void clear_eval_cache();

// count entries of entry_size bytes, zero-filled, so a fresh table holds no
// false matches. A table the engine cannot have is fatal: it never plays
// without one, so this prints "Cannot allocate the WHAT (N bytes)." and
// exits with status 1.
void* alloc_zeroed_table(unsigned long count, unsigned long entry_size, const char* what);
