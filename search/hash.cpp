#include "search/hash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "board/probes.h"
#include "board/state.h"
#include "board/types.h"
#include "eval/cache.h"

SearchStats search_stats;
int tt_entries = TT_ENTRIES_DEFAULT;

namespace {

// Stand-ins until the real tables exist: one zeroed entry each, which never
// matches a position with a nonzero key.
HashEntry idle_deep[1];
HashEntry idle_always[1];
QuiesceEntry idle_quiesce[1];

// Slot counts of the tables as allocated; the sizes above are what the next
// allocation will use.
SlotIndex tt_slots;

uint32_t tt_slot() { return tt_slots.of(hash_key); }

// make_move fetches a child's entries early from what is entered here.
void register_tables() {
    const ProbedTable quiesce = {reinterpret_cast<const char*>(quiesce_table),
                                 sizeof(QuiesceEntry), tt_slots};
    const ProbedTable deep = {reinterpret_cast<const char*>(deep_table), sizeof(HashEntry),
                              tt_slots};
    const ProbedTable always = {reinterpret_cast<const char*>(always_table), sizeof(HashEntry),
                                tt_slots};
    probed_tables[QuiesceProbe] = quiesce;
    probed_tables[DeepProbe] = deep;
    probed_tables[AlwaysProbe] = always;
}

int bound_of(int score, int alpha, int beta) {
    if (score <= alpha) return HashUpper;
    if (score >= beta) return HashLower;
    return HashExact;
}

uint32_t side_bit() { return white_to_move == 0 ? 1u : 0u; }

template <typename Entry>
bool matches(const Entry& e) {
    return e.key == hash_key && e.hold_key == hold_key && e.black_to_move == side_bit();
}

}  // namespace

HashEntry* deep_table = idle_deep;
HashEntry* always_table = idle_always;
QuiesceEntry* quiesce_table = idle_quiesce;

void reset_search_stats() {
    search_stats = SearchStats{};
    eval_cache_stats = EvalCacheStats{};
}

int score_to_table(int score, int at_ply) {
    if (score > MATE_BOUND) return score + at_ply;
    if (score < -MATE_BOUND) return score - at_ply;
    return score;
}

int score_from_table(int stored, int at_ply) {
    if (stored > MATE_BOUND) return stored - at_ply;
    if (stored < -MATE_BOUND) return stored + at_ply;
    return stored;
}

void alloc_hash_tables() {
    free_hash_tables();
    unsigned long n = static_cast<unsigned long>(tt_entries);
    always_table = static_cast<HashEntry*>(alloc_zeroed_table(n, sizeof(HashEntry), "hash tables"));
    deep_table = static_cast<HashEntry*>(alloc_zeroed_table(n, sizeof(HashEntry), "hash tables"));
    quiesce_table =
        static_cast<QuiesceEntry*>(alloc_zeroed_table(n, sizeof(QuiesceEntry), "quiescence hash table"));
    tt_slots.set(static_cast<uint32_t>(tt_entries));
    register_tables();
    std::printf("Allocated 2*%d hash entries, totalling %lu bytes.\n", tt_entries,
                n * 2 * sizeof(HashEntry));
    std::printf("Allocated %d quiescenthash entries, totalling %lu bytes.\n", tt_entries,
                n * sizeof(QuiesceEntry));
}

void free_hash_tables() {
    if (always_table != idle_always) std::free(always_table);
    if (deep_table != idle_deep) std::free(deep_table);
    if (quiesce_table != idle_quiesce) std::free(quiesce_table);
    always_table = idle_always;
    deep_table = idle_deep;
    quiesce_table = idle_quiesce;
    idle_deep[0] = HashEntry{};
    idle_always[0] = HashEntry{};
    idle_quiesce[0] = QuiesceEntry{};
    tt_slots.set(1);
    register_tables();
}

// Deep results are protected from shallower ones, which go to the
// always-replace table; a background search never disturbs the deep table.
void store_hash(int score, int alpha, int beta, int move_index, int extend, int depth) {
    ++search_stats.tt_stores;
    uint32_t i = tt_slot();
    HashEntry& e = (deep_table[i].depth > depth || background_search) ? always_table[i]
                                                                       : deep_table[i];
    e.bound = static_cast<uint32_t>(bound_of(score, alpha, beta));
    e.key = hash_key;
    e.hold_key = hold_key;
    e.depth = static_cast<int8_t>(depth);
    e.move_index = static_cast<uint8_t>(move_index);
    e.score = score_to_table(score, ply);
    e.black_to_move = side_bit();
    e.extend = static_cast<uint32_t>(extend & 1);
}

namespace {

int answer_from(const HashEntry& e, int depth, int* score, int* move_index, int* extend) {
    ++search_stats.tt_hits;
    *move_index = e.move_index;
    *extend = e.extend;
    if (e.depth < depth + static_cast<int>(e.extend)) return HashShallow;
    *score = score_from_table(e.score, ply);
    return e.bound;
}

}  // namespace

// A match in the deep table answers even when too shallow: the always
// table is consulted only when the deep slot holds another position.
int probe_hash(int depth, int* score, int* move_index, int* extend) {
    ++search_stats.tt_probes;
    uint32_t i = tt_slot();
    if (matches(deep_table[i])) return answer_from(deep_table[i], depth, score, move_index, extend);
    if (matches(always_table[i]))
        return answer_from(always_table[i], depth, score, move_index, extend);
    return HashMiss;
}

void store_learned_entry(uint32_t key, uint32_t hold, int black_to_move, int move_index,
                         int depth, int score) {
    HashEntry& e = always_table[tt_slots.of(key)];
    e.bound = HashExact;
    e.extend = 0;
    e.black_to_move = static_cast<uint32_t>(black_to_move & 1);
    e.move_index = static_cast<uint8_t>(move_index);
    e.depth = static_cast<int8_t>(depth);
    e.score = score;
    e.key = key;
    e.hold_key = hold;
}

void store_quiesce(int score, int alpha, int beta, int move_index) {
    ++search_stats.tt_stores;
    QuiesceEntry& e = quiesce_table[tt_slot()];
    e.bound = static_cast<uint32_t>(bound_of(score, alpha, beta));
    e.key = hash_key;
    e.hold_key = hold_key;
    e.move_index = static_cast<uint8_t>(move_index);
    e.score = score_to_table(score, ply);
    e.black_to_move = side_bit();
}

int probe_quiesce(int* score, int* move_index) {
    ++search_stats.tt_probes;
    const QuiesceEntry& e = quiesce_table[tt_slot()];
    if (!matches(e)) return HashMiss;
    ++search_stats.tt_hits;
    *score = score_from_table(e.score, ply);
    *move_index = e.move_index;
    return e.bound;
}

void clear_hash_tables() {
    std::memset(static_cast<void*>(deep_table), 0, tt_slots.count * sizeof(HashEntry));
    std::memset(static_cast<void*>(always_table), 0, tt_slots.count * sizeof(HashEntry));
}

void clear_deep_table() {
    std::memset(static_cast<void*>(deep_table), 0, tt_slots.count * sizeof(HashEntry));
}

void clear_quiesce_table() {
    std::memset(static_cast<void*>(quiesce_table), 0, tt_slots.count * sizeof(QuiesceEntry));
}

namespace {

constexpr uint32_t FILL_SAMPLE = 1000;

bool written(const HashEntry& e) { return e.key != 0 || e.hold_key != 0 || e.score != 0 || e.depth != 0; }

}  // namespace

int hash_permille() {
    const uint32_t n = tt_slots.count < FILL_SAMPLE ? tt_slots.count : FILL_SAMPLE;
    uint32_t used = 0;
    for (uint32_t i = 0; i < n; ++i) used += written(deep_table[i]) + written(always_table[i]);
    return static_cast<int>(used * 1000 / (2 * n));
}
