// The slot a key takes in a directly indexed table, and the early fetch of
// the entries the next node will probe. The tables themselves belong to the
// search and the evaluation; they enter their slot counts and addresses here
// when they are allocated, so that make_move can start loading a child's
// entries as soon as its key is known.
#pragma once

#include <atomic>
#include <cstdint>

// The high half of a 64 x 32-bit product, which GCC and clang offer as an
// extension.
__extension__ typedef unsigned __int128 Uint128;

// key mod count for a fixed count, by multiplication with a precomputed
// 64-bit reciprocal instead of a division: the result is the exact
// remainder for every 32-bit key and every count from 1 up.
struct SlotIndex {
    uint32_t count = 1;
    uint64_t reciprocal = 0;  // ceil(2^64 / count), wrapping to 0 for count 1

    void set(uint32_t n) {
        count = n;
        reciprocal = UINT64_MAX / n + 1;
    }
    uint32_t of(uint32_t key) const {
        const uint64_t low = reciprocal * key;
        return static_cast<uint32_t>((static_cast<Uint128>(low) * count) >> 64);
    }
};

// The tables are shared by every search thread. Each thread reads and writes
// their words whole (relaxed: no order between words is promised), so a
// reader never sees half a word; an entry of several words can still mix
// two writes, which its own check has to reveal.
template <typename T>
inline T load_relaxed(const T& word) {
    return std::atomic_ref<T>(const_cast<T&>(word)).load(std::memory_order_relaxed);
}
template <typename T>
inline void store_relaxed(T& word, T value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_relaxed);
}

// One directly indexed table that a node probes by hash_key.
struct ProbedTable {
    const char* base = nullptr;
    uint32_t entry_size = 0;
    SlotIndex slots;
};

enum ProbedTableName : int { QuiesceProbe, EvalCacheProbe, DeepProbe, AlwaysProbe, PROBED_TABLES };
extern ProbedTable probed_tables[PROBED_TABLES];

// Starts loading one cache line. Written as an instruction the compiler must
// keep: GCC can drop a __builtin_prefetch together with an inline function
// that has no other effect.
inline void prefetch_line(const char* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*p));
#else
    __builtin_prefetch(p);
#endif
}

// Starts loading the entry at slot of a registered table: one line, or two
// when the entry straddles a line boundary. Only a hint: nothing is read.
inline void prefetch_entry(const ProbedTable& t, uint32_t slot) {
    if (!t.base) return;
    const char* e = t.base + static_cast<uint64_t>(slot) * t.entry_size;
    prefetch_line(e);
    const char* last = e + t.entry_size - 1;
    if ((reinterpret_cast<uintptr_t>(e) ^ reinterpret_cast<uintptr_t>(last)) >= 64) prefetch_line(last);
}

// The entries a quiescence node of key reads first: its quiescence entry
// and its evaluation cache entry.
inline void prefetch_quiesce_probes(uint32_t key) {
    const ProbedTable& q = probed_tables[QuiesceProbe];
    prefetch_entry(q, q.slots.of(key));
    const ProbedTable& e = probed_tables[EvalCacheProbe];
    prefetch_entry(e, e.slots.of(key));
}

// The entries an alpha-beta node of key reads first: both transposition
// tables, which share their slot count.
inline void prefetch_search_probes(uint32_t key) {
    const ProbedTable& d = probed_tables[DeepProbe];
    const uint32_t slot = d.slots.of(key);
    prefetch_entry(d, slot);
    prefetch_entry(probed_tables[AlwaysProbe], slot);
}
