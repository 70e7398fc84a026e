/*
 * Turns a tab-separated table into rows of expected leaf counts, puts a row's position on the
 * board and counts the leaves that the move generator really finds there. Set-up comes before
 * counting, because the walk starts from whatever position and variant are installed. Set-up and
 * counting both change globals: the variant and the thread's record, and perft_count.
 */
#include "diag/perft_suite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/holdings.h"
#include "board/movegen.h"
#include "board/fen.h"
#include "board/numbers.h"
#include "board/position.h"
#include "board/record.h"
#include "diag/perft.h"

int variant_from_name(const char* name) {
    if (!std::strcmp(name, "normal")) return Normal;
    if (!std::strcmp(name, "crazyhouse")) return Crazyhouse;
    if (!std::strcmp(name, "bughouse")) return Bughouse;
    if (!std::strcmp(name, "suicide") || !std::strcmp(name, "giveaway")) return Suicide;
    if (!std::strcmp(name, "losers")) return Losers;
    return -1;
}

namespace {

// Copies the next tab-separated field into out; returns the rest of the line.
const char* next_field(const char* s, char* out) {
    // An over-long field is cut to 127 characters but skipped whole, so the next field still
    // starts in the right place. At the line's end the pointer stays put, and further calls give
    // empty fields.
    int n = 0;
    while (*s && *s != '\t' && *s != '\n' && *s != '\r') {
        if (n < PERFT_TEXT - 1) out[n++] = *s;
        ++s;
    }
    out[n] = 0;
    if (*s == '\t') ++s;
    return s;
}

// A whole number; one past the range of a long reads as its end.
bool read_table_number(const char* text, long* value) {
    return read_number(text, value, {LONG_MIN, LONG_MAX, NumberEnd::Text, NumberOutside::Saturate});
}

}  // namespace

int read_perft_table(const char* path, PerftRow* rows, int capacity) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return -1;
    char line[1024];
    int count = 0;
    while (count < capacity && std::fgets(line, sizeof line, f)) {
        if (line[0] == '#' || line[0] == '\n') continue;
        PerftRow& r = rows[count];
        char variant_name[PERFT_TEXT], depth[PERFT_TEXT], leaves[PERFT_TEXT];
        const char* s = next_field(line, r.id);
        s = next_field(s, variant_name);
        s = next_field(s, r.fen);
        s = next_field(s, r.white_hand);
        s = next_field(s, r.black_hand);
        s = next_field(s, depth);
        next_field(s, leaves);
        long d = 0;
        r.variant = variant_from_name(variant_name);
        // A rejected line leaves count alone, so the next line overwrites its half-filled row. The
        // header goes this way too, its variant column naming no variant.
        if (r.variant < 0 || !read_table_number(depth, &d) || !read_table_number(leaves, &r.leaves)) continue;
        r.depth = static_cast<int>(d);
        ++count;
    }
    std::fclose(f);
    return count;
}

void set_up_perft_position(Position& pos, int for_variant, const char* fen, const char* white_hand,
                           const char* black_hand) {
    variant = for_variant;
    set_piece_values(for_variant);
    new_game_position(pos);
    set_board_from_fen(pos, fen);
    // Two hands of 127 characters plus 13 of fixed text and the NUL make 268 bytes, within the 272
    // here.
    char holding[2 * PERFT_TEXT + 16];
    std::snprintf(holding, sizeof holding, "holding [%s] [%s]", white_hand, black_hand);
    parse_holding_command(pos, holding);
    compute_keys(pos);
    pos.ply = 0;
    thread_record->ply = 0;
    record_position(*thread_record, pos, 0);
}

long perft_leaves(Position& pos, int depth) {
    if (depth <= 0) return 0;
    perft_count = 0;
    perft(pos, depth);
    // perft adds up every ply, so the shallower walk is subtracted: 20 + 400 less 20 leaves 400 at
    // depth 2 from the normal starting position.
    long all = perft_count;
    perft_count = 0;
    perft(pos, depth - 1);
    return all - perft_count;
}
