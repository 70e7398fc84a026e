// Position learning files: the engine's own searched positions with score,
// best move and depth, per variant family, as a ring of records.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/types.h"

enum LearnFile : int { StandardLearn = 0, BugLearn = 1, SuicideLearn = 2 };
extern FILE* learn_files[3];

// File layout, all integers little-endian: an 8-byte header {count, last}
// and then 20-byte records in slots 1..LEARN_SLOTS.
inline constexpr int LEARN_HEADER_BYTES = 8;
inline constexpr int LEARN_RECORD_BYTES = 20;
inline constexpr int LEARN_SLOTS = 49999;
inline constexpr int LEARN_COUNT_LIMIT = 50000;

struct LearnRecord {
    int depth;         // 0..127 written; read back as a signed 7-bit number
    int black_to_move;
    int move_index;    // low 8 bits of the index in the generated list
    uint32_t key;
    uint32_t hold_key;
    int32_t score;
};
void encode_learn_record(const LearnRecord& r, unsigned char* out);
LearnRecord decode_learn_record(const unsigned char* in);

// Opens standard.lrn, bug.lrn and suicide.lrn (creating missing ones) and
// reports each one that was missing or could not be created, and each that
// exists but cannot be used (not writable, not a regular file): learning is
// off for its variants then. Engines sharing a folder share the files; each
// update is made under an advisory lock.
void open_learn_files();
void close_learn_files();
// The file of the current variant, or nullptr (losers, or a file that could
// not be opened).
FILE* learn_file_of_variant();

// Records the current position after an own search.
void learn_position(Position& pos, int score, int best, int depth);
// Writes every stored position into always_table as an exact entry.
void load_learned_positions();
