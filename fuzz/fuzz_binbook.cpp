// Binary books: the first byte picks the variant; then each record of five
// bytes is a step and a count. A step byte below 0x80 plays the legal move
// with that index (modulo the number of legal moves) on a walk from the
// start position, one of 0x80 or more starts the walk again; the position
// reached is stored in the variant's book with the count. The book is then
// probed along the same walks: every book move must be legal, learning from
// results must keep counts and the book readable, and the position is
// checked after every move.
#include <gdbm.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/binbook.h"
#include "book/bookbuild.h"
#include "frontend/loop.h"
#include "fuzz/harness.h"
#include "fuzz/legal.h"
#include "fuzz/lines.h"

namespace {

constexpr size_t RECORD_BYTES = 5;
constexpr size_t MOST_RECORDS = 16;

void start_walk() {
    char line[INPUT_LINE_SIZE] = "new";
    int v = variant;
    handle_input_line(line);
    static const char* const names[5] = {"crazyhouse", "bughouse", "normal", "suicide", "losers"};
    fuzz::command_line(line, "variant ", names[v]);
    handle_input_line(line);
    char force[] = "force";
    handle_input_line(force);
}

// Plays the legal move with index step modulo their number; false when
// there is none.
bool play_step(int step) {
    Position& pos = game_position();
    MoveList list;
    generate_moves(pos, list);
    const int n = pos.gen_count;
    std::vector<int> legal;
    for (int i = 0; i < n; ++i)
        if (is_legal_move(pos, list, i)) legal.push_back(i);
    if (legal.empty()) return false;
    char text[INPUT_LINE_SIZE];
    format_coord(text, list[legal[step % legal.size()]]);
    handle_input_line(text);
    return true;
}

void store(GDBM_FILE db, uint32_t key, uint32_t count) {
    store_book_record(db, key, count, GDBM_REPLACE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Position& pos = game_position();
    fuzz::new_game();
    if (!fuzz::select_variant_from_first_byte(data, size)) return 0;
    const size_t records = std::min((size - 1) / RECORD_BYTES, MOST_RECORDS);
    GDBM_FILE db = gdbm_open(binary_book_name(), BOOK_BLOCK_SIZE, GDBM_NEWDB | GDBM_FAST, 0664, nullptr);
    if (!db) std::abort();
    start_walk();
    for (size_t r = 0; r < records; ++r) {
        const uint8_t* rec = data + 1 + r * RECORD_BYTES;
        if (rec[0] >= 0x80) start_walk();
        else if (!play_step(rec[0])) start_walk();
        store(db, book_key(pos), get_u32_le(rec + 1));
    }
    gdbm_close(db);

    start_walk();
    for (size_t r = 0; r < records; ++r) {
        const uint8_t* rec = data + 1 + r * RECORD_BYTES;
        Move m = pick_binary_book_move(pos);
        fuzz::check_move_is_legal(m, "the binary book");
        learn_from_result(rec[1] % 3);
        if (rec[0] >= 0x80) start_walk();
        else if (!play_step(rec[0])) start_walk();
        fuzz::check_position("a move of the walk");
    }
    return 0;
}
