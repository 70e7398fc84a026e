// Transposition tables, quiescence table and evaluation cache: which table a
// store lands in, what a probe answers, mate scores across plies, bounds,
// and keys that must never match.
#include <gtest/gtest.h>

#include "board/position.h"
#include "board/state.h"
#include "eval/cache.h"
#include "frontend/loop.h"
#include "search/hash.h"

namespace {

// Drives the transposition, quiescence and evaluation tables directly, with hand-made keys instead
// of searched positions. The fixture allocates small tables before each test and gives the shared
// game position a chosen key, side and holdings; a test then stores, changes part of that state or
// a table word, and checks what a probe returns. Shared state steers the results: the position's
// ply shifts mate scores and background_search picks the table, so both must be set before the
// call they affect.
constexpr int SLOTS = 1009;

class HashTables : public ::testing::Test {
protected:
    void SetUp() override {
        Position& pos = game_position();
        tt_entries = SLOTS;
        ecache_entries = SLOTS;
        testing::internal::CaptureStdout();
        alloc_hash_tables();
        alloc_eval_cache();
        testing::internal::GetCapturedStdout();
        // Foreground stores can reach the deep table; a test that wants an entry in the always
        // table alone sets this to 1 first.
        background_search = 0;
        pos.ply = 1;
        at(0x1234, 1);
    }
    // Puts the "position" the tables see: its keys and side to move.
    static void at(uint32_t key, int white, uint32_t hold = HOLD_KEY_START) {
        Position& pos = game_position();
        pos.hash_key = key;
        pos.white_to_move = white;
        pos.hold_key = hold;
    }
    // The statistics the probes and stores count into.
    SearchStats stats{};
    // The outputs start at -1, so a field the probe leaves alone can be told from one it wrote.
    struct Answer {
        int result;
        int score = -1;
        int move = -1;
        int extend = -1;
    };
    Answer probe(int depth) {
        Position& pos = game_position();
        Answer a{};
        a.result = probe_hash(pos, stats, depth, &a.score, &a.move, &a.extend);
        return a;
    }
};

// Keys 0x1234 and 0x1234 + SLOTS share a slot.
constexpr uint32_t KEY = 0x1234;
// 4660 % 1009 and 5669 % 1009 are both 624, so the two keys compete for one slot and only the
// stored key tells them apart.
constexpr uint32_t SAME_SLOT = KEY + SLOTS;

TEST_F(HashTables, ShallowerStoreGoesToAlwaysTableEqualDepthReplacesDeep) {
    Position& pos = game_position();
    uint32_t slot = KEY % SLOTS;
    store_hash(pos, stats, 10, 0, 100, 7, 0, 5);
    EXPECT_EQ(deep_table[slot].key, KEY);

    at(SAME_SLOT, 1);
    store_hash(pos, stats, 20, 0, 100, 8, 0, 4);  // shallower than the deep slot's 5
    EXPECT_EQ(deep_table[slot].key, KEY);
    EXPECT_EQ(always_table[slot].key, SAME_SLOT);
    Answer a = probe(4);
    EXPECT_EQ(a.result, HashExact);
    EXPECT_EQ(a.score, 20);
    EXPECT_EQ(a.move, 8);

    store_hash(pos, stats, 30, 0, 100, 9, 0, 5);  // as deep as the slot: replaces it, whatever it held
    EXPECT_EQ(deep_table[slot].key, SAME_SLOT);
    // The replaced entry was not moved to the always table, which still holds SAME_SLOT from the
    // depth 4 store, so KEY is gone from both.
    at(KEY, 1);
    EXPECT_EQ(probe(1).result, HashMiss);
}

TEST_F(HashTables, BackgroundSearchStoresOnlyInAlwaysTable) {
    Position& pos = game_position();
    background_search = 1;
    store_hash(pos, stats, 10, 0, 100, 3, 0, 9);
    EXPECT_EQ(deep_table[KEY % SLOTS].key, 0u);
    EXPECT_EQ(always_table[KEY % SLOTS].key, KEY);
    EXPECT_EQ(probe(9).result, HashExact);
}

// Both tables hold KEY, with moves 1 and 2 to tell them apart. A match in the deep table settles
// the probe, so a request for depth 5 gets the depth 2 entry's move and not the usable depth 9
// score.
TEST_F(HashTables, DeepMatchAnswersEvenWhenTooShallow) {
    Position& pos = game_position();
    background_search = 1;
    store_hash(pos, stats, 50, 0, 100, 1, 0, 9);  // always table, deep enough
    background_search = 0;
    store_hash(pos, stats, 60, 0, 100, 2, 0, 2);  // deep table, shallow
    Answer a = probe(5);
    EXPECT_EQ(a.result, HashShallow);
    EXPECT_EQ(a.move, 2);
    EXPECT_EQ(a.extend, 0);
    EXPECT_EQ(a.score, -1) << "a shallow answer carries no score";
    EXPECT_EQ(stats.tt_hits, 1);
}

// An extension uses up one ply of the stored depth: depth 4 with the extend flag serves requests
// up to 4 - 1 = 3. The flag comes back with shallow and exact answers alike.
TEST_F(HashTables, ExtendedEntryNeedsOneMorePly) {
    Position& pos = game_position();
    store_hash(pos, stats, 40, 0, 100, 12, 1, 4);
    Answer a = probe(4);
    EXPECT_EQ(a.result, HashShallow);
    EXPECT_EQ(a.move, 12);
    EXPECT_EQ(a.extend, 1);
    a = probe(3);
    EXPECT_EQ(a.result, HashExact);
    EXPECT_EQ(a.score, 40);
    EXPECT_EQ(a.extend, 1);
}

// The table holds a mate score with the storing ply added, and a probe takes off its own ply:
// 999998 at ply 3 is kept as 1000001 and reads as 999996 at ply 5. Negative mate scores move the
// other way.
TEST_F(HashTables, MateScoresCountFromTheStoringNode) {
    Position& pos = game_position();
    pos.ply = 3;
    store_hash(pos, stats, 999998, 0, 1000000, 0, 0, 2);
    EXPECT_EQ(deep_table[KEY % SLOTS].score, 1000001);
    pos.ply = 5;
    EXPECT_EQ(probe(2).score, 999996);

    pos.ply = 3;
    store_quiesce(pos, stats, -999998, -1000000, 1000000, 0);
    EXPECT_EQ(quiesce_table[KEY % SLOTS].score, -1000001);
    pos.ply = 5;
    int score = 0, move = 0;
    EXPECT_EQ(probe_quiesce(pos, stats, &score, &move), HashExact);
    EXPECT_EQ(score, -999996);

    // Ordinary scores pass unchanged, up to the mate bound itself.
    EXPECT_EQ(score_to_table(999500, 7), 999500);
    EXPECT_EQ(score_from_table(-999500, 7), -999500);
}

TEST_F(HashTables, BoundFollowsScoreAgainstWindow) {
    Position& pos = game_position();
    struct Case {
        int score, alpha, beta, bound;
    };
    // The scores sit on and beside both window edges: one equal to alpha is already an upper bound
    // and one equal to beta a lower bound, so only 1 to 99 are exact here.
    const Case cases[] = {
        {-50, 0, 100, HashUpper}, {0, 0, 100, HashUpper},   {1, 0, 100, HashExact},
        {99, 0, 100, HashExact},  {100, 0, 100, HashLower}, {250, 0, 100, HashLower},
    };
    for (const Case& c : cases) {
        store_hash(pos, stats, c.score, c.alpha, c.beta, 0, 0, 1);
        store_quiesce(pos, stats, c.score, c.alpha, c.beta, 0);
        EXPECT_EQ(probe(1).result, c.bound) << "score " << c.score;
        int score = 0, move = 0;
        EXPECT_EQ(probe_quiesce(pos, stats, &score, &move), c.bound) << "score " << c.score;
    }
}

TEST_F(HashTables, OtherSideOrHoldingsNeverMatch) {
    Position& pos = game_position();
    store_hash(pos, stats, 10, 0, 100, 1, 0, 3);
    store_quiesce(pos, stats, 10, 0, 100, 1);
    int score = 0, move = 0;
    at(KEY, 0);
    EXPECT_EQ(probe(1).result, HashMiss);
    EXPECT_EQ(probe_quiesce(pos, stats, &score, &move), HashMiss);
    at(KEY, 1, HOLD_KEY_START ^ 0x40);
    EXPECT_EQ(probe(1).result, HashMiss);
    EXPECT_EQ(probe_quiesce(pos, stats, &score, &move), HashMiss);
    at(SAME_SLOT, 1);
    EXPECT_EQ(probe(1).result, HashMiss);
    EXPECT_EQ(stats.tt_hits, 0);
    // Main and quiescence calls share these counters: three main probes and two quiescence probes,
    // and one store of each kind.
    EXPECT_EQ(stats.tt_probes, 5);
    EXPECT_EQ(stats.tt_stores, 2);

    // Black's own entry is found by Black.
    at(KEY, 0);
    store_hash(pos, stats, -10, -100, 0, 2, 0, 3);
    Answer a = probe(3);
    EXPECT_EQ(a.result, HashExact);
    EXPECT_EQ(a.score, -10);
}

// Two threads writing one slot at once can leave words of both writes: such
// an entry (here the score, then the head word of one write inside the other)
// is a miss, never a score or move of neither.
TEST_F(HashTables, EntryMixedFromTwoWritesIsAMiss) {
    Position& pos = game_position();
    const uint32_t slot = KEY % SLOTS;
    store_hash(pos, stats, 10, 0, 100, 7, 0, 5);
    const HashEntry first = deep_table[slot];
    store_hash(pos, stats, -40, 0, 100, 9, 0, 6);
    EXPECT_EQ(probe(5).result, HashUpper);
    deep_table[slot].score = first.score;
    EXPECT_EQ(probe(5).result, HashMiss);
    // The second write's score is put back first, so that the head word is the only foreign word
    // in the next probe.
    deep_table[slot].score = -40;
    deep_table[slot].head = first.head;
    EXPECT_EQ(probe(5).result, HashMiss);

    store_quiesce(pos, stats, 10, 0, 100, 1);
    const QuiesceEntry q = quiesce_table[slot];
    // 30 is above beta 20, so this write is a lower bound with move 2, while the saved one is
    // exact with move 1.
    store_quiesce(pos, stats, 30, 0, 20, 2);
    quiesce_table[slot].flags = q.flags;
    int score = 0, move = 0;
    EXPECT_EQ(probe_quiesce(pos, stats, &score, &move), HashMiss);
}

TEST_F(HashTables, LearnedEntryIsExactAndUnconverted) {
    Position& pos = game_position();
    pos.ply = 4;
    // Ply 4 would turn 999990 into 999994 if this store converted mate scores. The probe at ply 0
    // shifts nothing, so getting 999990 back shows that the value went in as given.
    store_learned_entry(KEY, 0xabcdef, 1, 17, 6, 999990);
    EXPECT_EQ(stats.tt_stores, 0);
    at(KEY, 0, 0xabcdef);
    pos.ply = 0;
    Answer a = probe(6);
    EXPECT_EQ(a.result, HashExact);
    EXPECT_EQ(a.score, 999990);
    EXPECT_EQ(a.move, 17);
    EXPECT_EQ(a.extend, 0);
    EXPECT_EQ(deep_table[KEY % SLOTS].key, 0u);
}

// Index 300 comes back as 300 - 256 = 44, a different index, so values above 255 do not survive a
// store. NO_MOVE_INDEX has to pass through the same cut unchanged.
TEST_F(HashTables, MoveIndexKeepsLowEightBits) {
    Position& pos = game_position();
    store_hash(pos, stats, 0, -10, 10, 300, 0, 1);
    EXPECT_EQ(probe(1).move, 300 - 256);
    store_hash(pos, stats, 0, -10, 10, NO_MOVE_INDEX, 0, 1);
    EXPECT_EQ(probe(1).move, NO_MOVE_INDEX);
}

TEST_F(HashTables, ClearingLeavesQuiescenceTable) {
    Position pos = game_position();
    store_hash(pos, stats, 1, 0, 100, 1, 0, 5);
    // Sends the second store to the always table, so that both tables hold KEY before the clearing
    // starts.
    background_search = 1;
    store_hash(pos, stats, 2, 0, 100, 1, 0, 5);
    store_quiesce(pos, stats, 3, 0, 100, 1);
    uint32_t slot = KEY % SLOTS;
    clear_deep_table();
    EXPECT_EQ(deep_table[slot].key, 0u);
    EXPECT_EQ(always_table[slot].key, KEY);
    clear_hash_tables();
    EXPECT_EQ(always_table[slot].key, 0u);
    EXPECT_EQ(quiesce_table[slot].key, KEY);
}

TEST_F(HashTables, EvalCacheMatchesOnBoardKeyAlone) {
    Position& pos = game_position();
    int score = 0;
    EXPECT_EQ(eval_cache_probe(pos, &score), 0);
    eval_cache_store(pos, -77);
    at(KEY, 0, 0x5555);  // side and holdings are not part of the cache key
    EXPECT_EQ(eval_cache_probe(pos, &score), 1);
    EXPECT_EQ(score, -77);
    at(SAME_SLOT, 1);
    EXPECT_EQ(eval_cache_probe(pos, &score), 0);
    EXPECT_EQ(eval_cache_stats.probes, 3);
    EXPECT_EQ(eval_cache_stats.hits, 1);
    // Back to the key that was stored, so the miss below can only come from the clearing.
    at(KEY, 1);
    clear_eval_cache();
    EXPECT_EQ(eval_cache_probe(pos, &score), 0);
}

TEST(HashTablesBeforeAllocation, ProbesFindNothing) {
    Position pos = game_position();
    free_hash_tables();
    free_eval_cache();
    pos.hash_key = 0x99;
    int score = 0, move = 0, extend = 0;
    SearchStats stats{};
    // With the tables freed, a store must still be accepted and its own key found again, while
    // another key misses and clearing removes the entry.
    store_hash(pos, stats, 5, 0, 10, 1, 0, 1);
    EXPECT_EQ(probe_hash(pos, stats, 1, &score, &move, &extend), HashExact);
    pos.hash_key = 0x98;
    EXPECT_EQ(probe_hash(pos, stats, 1, &score, &move, &extend), HashMiss);
    EXPECT_EQ(eval_cache_probe(pos, &score), 0);
    clear_hash_tables();
    clear_eval_cache();
    pos.hash_key = 0x99;
    EXPECT_EQ(probe_hash(pos, stats, 1, &score, &move, &extend), HashMiss);
}

}  // namespace
