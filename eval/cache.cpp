#include "eval/cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "board/position.h"
#include "board/probes.h"
#include "board/report.h"

int ecache_entries = ECACHE_ENTRIES_DEFAULT;
constinit thread_local EvalCacheStats eval_cache_stats{};

namespace {

EvalCacheEntry idle_cache[1];
static_assert(std::atomic_ref<EvalCacheEntry>::is_always_lock_free,
              "an evaluation cache entry is read and written in one access");
// Slot count as allocated; ecache_entries is what the next allocation uses.
SlotIndex ecache_slots;

uint32_t ecache_slot(Position& pos) {
    return ecache_slots.of(pos.hash_key);
}

// make_move fetches a child's entry early from what is entered here.
void register_cache() {
    const ProbedTable cache = {reinterpret_cast<const char*>(eval_cache), sizeof(EvalCacheEntry),
                               ecache_slots};
    probed_tables[EvalCacheProbe] = cache;
}

}  // namespace

EvalCacheEntry* eval_cache = idle_cache;

namespace {

constexpr unsigned long HUGE_PAGE = 2ul << 20;

// Large tables are probed at random, so each probe would also miss the
// address translation cache; on 2 MB pages the whole set of tables needs
// only a handful of translations. Returns null when that is not available.
void* alloc_on_huge_pages(unsigned long bytes) {
#ifdef MADV_HUGEPAGE
    if (bytes < HUGE_PAGE) return nullptr;
    const unsigned long rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* table = nullptr;
    if (posix_memalign(&table, HUGE_PAGE, rounded) != 0) return nullptr;
    madvise(table, rounded, MADV_HUGEPAGE);
    std::memset(table, 0, bytes);
    return table;
#else
    (void)bytes;
    return nullptr;
#endif
}

}  // namespace

void* alloc_zeroed_table(unsigned long count, unsigned long entry_size, const char* what) {
    void* table = alloc_on_huge_pages(count * entry_size);
    if (!table) table = std::calloc(count, entry_size);
    if (!table) {
        report(LineKind::Error, "Cannot allocate the %s (%lu bytes).", what, count * entry_size);
        std::exit(1);
    }
    return table;
}

void alloc_eval_cache() {
    free_eval_cache();
    unsigned long n = static_cast<unsigned long>(ecache_entries);
    eval_cache = static_cast<EvalCacheEntry*>(
        alloc_zeroed_table(n, sizeof(EvalCacheEntry), "evaluation cache"));
    ecache_slots.set(static_cast<uint32_t>(ecache_entries));
    register_cache();
    report(LineKind::Note, "Allocated %lu eval cache entries, totalling %lu bytes.", n,
           n * sizeof(EvalCacheEntry));
}

void free_eval_cache() {
    if (eval_cache != idle_cache) std::free(eval_cache);
    eval_cache = idle_cache;
    idle_cache[0] = EvalCacheEntry{};
    ecache_slots.set(1);
    register_cache();
}

int eval_cache_probe(Position& pos, int* score) {
    ++eval_cache_stats.probes;
    const EvalCacheEntry e = load_relaxed(eval_cache[ecache_slot(pos)]);
    if (e.key != pos.hash_key) return 0;
    ++eval_cache_stats.hits;
    *score = e.score;
    return 1;
}

void eval_cache_store(Position& pos, int score) {
    store_relaxed(eval_cache[ecache_slot(pos)], EvalCacheEntry{pos.hash_key, score});
}

void clear_eval_cache() {
    std::memset(static_cast<void*>(eval_cache), 0, ecache_slots.count * sizeof(EvalCacheEntry));
}
