#include "eval/cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"

int ecache_entries = ECACHE_ENTRIES_DEFAULT;
EvalCacheStats eval_cache_stats;

namespace {

EvalCacheEntry idle_cache[1];
// Slot count as allocated; ecache_entries is what the next allocation uses.
uint32_t ecache_slots = 1;

uint32_t ecache_slot() { return hash_key % ecache_slots; }

}  // namespace

EvalCacheEntry* eval_cache = idle_cache;

void* alloc_zeroed_table(unsigned long count, unsigned long entry_size, const char* what) {
    void* table = std::calloc(count, entry_size);
    if (!table) {
        std::printf("Cannot allocate the %s (%lu bytes).\n", what, count * entry_size);
        std::fflush(stdout);
        std::exit(1);
    }
    return table;
}

void alloc_eval_cache() {
    free_eval_cache();
    unsigned long n = static_cast<unsigned long>(ecache_entries);
    eval_cache = static_cast<EvalCacheEntry*>(
        alloc_zeroed_table(n, sizeof(EvalCacheEntry), "evaluation cache"));
    ecache_slots = static_cast<uint32_t>(ecache_entries);
    std::printf("Allocated %lu eval cache entries, totalling %lu bytes.\n", n,
                n * sizeof(EvalCacheEntry));
}

void free_eval_cache() {
    if (eval_cache != idle_cache) std::free(eval_cache);
    eval_cache = idle_cache;
    idle_cache[0] = EvalCacheEntry{};
    ecache_slots = 1;
}

int eval_cache_probe(int* score) {
    ++eval_cache_stats.probes;
    const EvalCacheEntry& e = eval_cache[ecache_slot()];
    if (e.key != hash_key) return 0;
    ++eval_cache_stats.hits;
    *score = e.score;
    return 1;
}

void eval_cache_store(int score) {
    EvalCacheEntry& e = eval_cache[ecache_slot()];
    e.key = hash_key;
    e.score = score;
}

void clear_eval_cache() {
    std::memset(static_cast<void*>(eval_cache), 0, ecache_slots * sizeof(EvalCacheEntry));
}
