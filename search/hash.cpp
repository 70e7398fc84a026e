#include "search/hash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "board/probes.h"
#include "board/report.h"
#include "board/state.h"
#include "board/types.h"
#include "eval/cache.h"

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

uint32_t tt_slot(Position& pos) {
    return tt_slots.of(pos.hash_key);
}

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

uint32_t side_bit(Position& pos) {
    return pos.white_to_move == 0 ? 1u : 0u;
}

// The check of an entry: a hash of every field but the check itself (the
// low halves of the first two words, the keys and the score). A zeroed entry
// checks out as stored.
constexpr uint32_t CHECK_SHIFT = 16;
constexpr uint32_t LOW_HALF = 0xffff;

uint32_t entry_check(uint32_t head, uint32_t flags, uint32_t key, uint32_t hold, int32_t score) {
    const uint64_t keys = (static_cast<uint64_t>(key) << 32 | hold) * 0x9e3779b97f4a7c15ull;
    const uint64_t rest = (static_cast<uint64_t>(static_cast<uint32_t>(score)) << 32 |
                           (head & LOW_HALF) << CHECK_SHIFT | (flags & LOW_HALF)) *
                          0xc2b2ae3d27d4eb4full;
    const uint64_t h = keys ^ rest;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// The entry with its check in place, written word by word.
template <typename Entry>
void publish(Entry& slot, uint32_t head, uint32_t flags, uint32_t key, uint32_t hold, int32_t score) {
    const uint32_t check = entry_check(head, flags, key, hold, score);
    store_relaxed(slot.head, (head & LOW_HALF) | (check << CHECK_SHIFT));
    store_relaxed(slot.flags, (flags & LOW_HALF) | (check & ~LOW_HALF));
    store_relaxed(slot.key, key);
    store_relaxed(slot.hold_key, hold);
    store_relaxed(slot.score, score);
}

// A copy of the slot as it is now, word by word.
template <typename Entry>
Entry snapshot(const Entry& slot) {
    Entry e;
    e.head = load_relaxed(slot.head);
    e.flags = load_relaxed(slot.flags);
    e.key = load_relaxed(slot.key);
    e.hold_key = load_relaxed(slot.hold_key);
    e.score = load_relaxed(slot.score);
    return e;
}

// The copy holds the current position and is one write, not a mix of two.
template <typename Entry>
bool matches(Position& pos, const Entry& e) {
    if (e.key != pos.hash_key || e.hold_key != pos.hold_key || e.black_to_move() != side_bit(pos)) return false;
    const uint32_t check = (e.head >> CHECK_SHIFT) | (e.flags & ~LOW_HALF);
    return check == entry_check(e.head, e.flags, e.key, e.hold_key, e.score);
}

}  // namespace

HashEntry* deep_table = idle_deep;
HashEntry* always_table = idle_always;
QuiesceEntry* quiesce_table = idle_quiesce;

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
    report(LineKind::Note, "Allocated 2*%d hash entries, totalling %lu bytes.", tt_entries,
           n * 2 * sizeof(HashEntry));
    report(LineKind::Note, "Allocated %d quiescenthash entries, totalling %lu bytes.", tt_entries,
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
void store_hash(Position& pos, SearchStats& stats, int score, int alpha, int beta, int move_index, int extend,
                int depth) {
    ++stats.tt_stores;
    uint32_t i = tt_slot(pos);
    const int deep_depth = static_cast<int8_t>(load_relaxed(deep_table[i].head) & 0xff);
    HashEntry& e = (deep_depth > depth || background_search) ? always_table[i] : deep_table[i];
    const uint32_t head = static_cast<uint8_t>(static_cast<int8_t>(depth)) |
                          static_cast<uint32_t>(static_cast<uint8_t>(move_index)) << 8;
    const uint32_t flags = side_bit(pos) | static_cast<uint32_t>(extend & 1) << 1 |
                           static_cast<uint32_t>(bound_of(score, alpha, beta)) << 2;
    publish(e, head, flags, pos.hash_key, pos.hold_key, score_to_table(score, pos.ply));
}

namespace {

int answer_from(Position& pos, SearchStats& stats, const HashEntry& e, int depth, int* score, int* move_index,
                int* extend) {
    ++stats.tt_hits;
    *move_index = e.move_index();
    *extend = static_cast<int>(e.extend());
    if (e.depth() < depth + static_cast<int>(e.extend())) return HashShallow;
    *score = score_from_table(e.score, pos.ply);
    return static_cast<int>(e.bound());
}

}  // namespace

// A match in the deep table answers even when too shallow: the always
// table is consulted only when the deep slot holds another position.
int probe_hash(Position& pos, SearchStats& stats, int depth, int* score, int* move_index, int* extend) {
    ++stats.tt_probes;
    uint32_t i = tt_slot(pos);
    const HashEntry deep = snapshot(deep_table[i]);
    if (matches(pos, deep)) return answer_from(pos, stats, deep, depth, score, move_index, extend);
    const HashEntry always = snapshot(always_table[i]);
    if (matches(pos, always)) return answer_from(pos, stats, always, depth, score, move_index, extend);
    return HashMiss;
}

void store_learned_entry(uint32_t key, uint32_t hold, int black_to_move, int move_index,
                         int depth, int score) {
    const uint32_t head = static_cast<uint8_t>(static_cast<int8_t>(depth)) |
                          static_cast<uint32_t>(static_cast<uint8_t>(move_index)) << 8;
    const uint32_t flags = static_cast<uint32_t>(black_to_move & 1) | static_cast<uint32_t>(HashExact) << 2;
    publish(always_table[tt_slots.of(key)], head, flags, key, hold, score);
}

void store_quiesce(Position& pos, SearchStats& stats, int score, int alpha, int beta, int move_index) {
    ++stats.tt_stores;
    const uint32_t head = static_cast<uint8_t>(move_index);
    const uint32_t flags = side_bit(pos) | static_cast<uint32_t>(bound_of(score, alpha, beta)) << 1;
    publish(quiesce_table[tt_slot(pos)], head, flags, pos.hash_key, pos.hold_key, score_to_table(score, pos.ply));
}

int probe_quiesce(Position& pos, SearchStats& stats, int* score, int* move_index) {
    ++stats.tt_probes;
    const QuiesceEntry e = snapshot(quiesce_table[tt_slot(pos)]);
    if (!matches(pos, e)) return HashMiss;
    ++stats.tt_hits;
    *score = score_from_table(e.score, pos.ply);
    *move_index = e.move_index();
    return static_cast<int>(e.bound());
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

// Read while the helper threads write: a copy of the words.
bool written(const HashEntry& slot) {
    const HashEntry e = snapshot(slot);
    return e.key != 0 || e.hold_key != 0 || e.score != 0 || e.depth() != 0;
}

}  // namespace

int hash_permille() {
    const uint32_t n = tt_slots.count < FILL_SAMPLE ? tt_slots.count : FILL_SAMPLE;
    uint32_t used = 0;
    for (uint32_t i = 0; i < n; ++i) used += written(deep_table[i]) + written(always_table[i]);
    return static_cast<int>(used * 1000 / (2 * n));
}
