// The transposition tables, the quiescence table and the search statistics.
// The tables are shared: every search thread (the engine's own and each
// helper of a parallel search) probes and stores into the same tables
// without a lock (see HashEntry). The statistics are each search context's:
// a probe or store counts into the statistics its caller hands in.
#pragma once

#include <cstdint>

#include "board/types.h"

enum HashResult : int {
    HashShallow = 0,
    HashUpper = 1,
    HashLower = 2,
    HashExact = 3,
    HashMiss = 4,
};

inline constexpr int NO_MOVE_INDEX = 255;

// Counters (with the evaluation cache's) reset by every think and printed
// after the engine's move; each search context has its own.
struct SearchStats {
    long nodes;
    long qnodes;
    long tt_stores;
    long tt_probes;
    long tt_hits;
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
    int deepest_ply;  // the deepest ply a search or quiescence node reached
};

// Entry of deep_table and always_table: five words, 20 bytes (the size the
// start-up lines report). The search threads share the tables without a
// lock, and each word is read and written whole; two threads writing one
// slot at once can still leave words of both. The check, a hash of every
// other field split over the upper halves of the first two words, tells
// such a mixed entry from a stored one: a probe takes it for a miss.
struct HashEntry {
    uint32_t head;      // bits 0-7 depth (signed), 8-15 move index (255 none), 16-31 check
    uint32_t flags;     // bit 0 black to move, 1 extend, 2-3 bound, 16-31 check
    uint32_t key;       // hash_key
    uint32_t hold_key;
    int32_t score;      // side to move's view, mates relative to the node

    // remaining depth after the node's extensions
    int depth() const { return static_cast<int8_t>(head & 0xff); }
    // index in the generated list, NO_MOVE_INDEX for none
    int move_index() const { return static_cast<int>((head >> 8) & 0xff); }
    uint32_t black_to_move() const { return flags & 1; }
    uint32_t extend() const { return (flags >> 1) & 1; }
    uint32_t bound() const { return (flags >> 2) & 3; }  // HashUpper, HashLower or HashExact
};
static_assert(sizeof(HashEntry) == 20, "a transposition entry is 20 bytes");

// Entry of quiesce_table: no depth, any match answers. Words and check as in
// HashEntry.
struct QuiesceEntry {
    uint32_t head;      // bits 0-7 move index, 16-31 check
    uint32_t flags;     // bit 0 black to move, 1-2 bound, 16-31 check
    uint32_t key;
    uint32_t hold_key;
    int32_t score;

    int move_index() const { return static_cast<int>(head & 0xff); }
    uint32_t black_to_move() const { return flags & 1; }
    uint32_t bound() const { return (flags >> 1) & 3; }
};
static_assert(sizeof(QuiesceEntry) == 20, "a quiescence entry is 20 bytes");

// Table sizes (read from the configuration before allocation).
inline constexpr int TT_ENTRIES_DEFAULT = 300000;
extern int tt_entries;

// The tables. Before allocation each points at one zeroed entry of its own,
// so a stray probe finds nothing rather than crashing; the engine allocates
// the real tables first thing at start-up.
extern HashEntry* deep_table;
extern HashEntry* always_table;
extern QuiesceEntry* quiesce_table;

// Allocation prints the start-up lines; a failed allocation stops the
// program with a message and a non-zero status. Sizes must be positive (the
// configuration reader refuses others). Allocating again replaces the
// table; fresh tables are zero-filled.
void alloc_hash_tables();
void free_hash_tables();

void store_hash(Position& pos, SearchStats& stats, int score, int alpha, int beta, int move_index, int extend,
                int depth);
// score is written only for results 1..3; move_index and extend on any key match.
int probe_hash(Position& pos, SearchStats& stats, int depth, int* score, int* move_index, int* extend);
void store_learned_entry(uint32_t key, uint32_t hold, int black_to_move, int move_index,
                         int depth, int score);
void store_quiesce(Position& pos, SearchStats& stats, int score, int alpha, int beta, int move_index);
int probe_quiesce(Position& pos, SearchStats& stats, int* score, int* move_index);
void clear_hash_tables();
void clear_deep_table();
void clear_quiesce_table();
// How full the transposition tables are, in permille, from a sample of
// their first slots (an entry once written counts until a clear).
int hash_permille();

// Mate scores in the tables count plies from the node that stored them.
int score_to_table(int score, int at_ply);
int score_from_table(int stored, int at_ply);
