// Text opening books: the first byte picks the variant, the rest is the book
// file. The engine then follows its own book from the start position, ply by
// ply as the command loop plays them: every book move must be legal, and the
// position is checked after each one.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "board/notation.h"
#include "board/state.h"
#include "book/textbook.h"
#include "frontend/loop.h"
#include "fuzz/harness.h"
#include "fuzz/legal.h"
#include "fuzz/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Position& pos = game_position();
    fuzz::new_game();
    if (!fuzz::select_variant_from_first_byte(data, size)) return 0;
    fuzz::write_file("fuzz.opn", data + 1, size - 1);
    load_text_book_file("fuzz.opn");
    char force[] = "force";
    handle_input_line(force);
    for (int plies = 0; plies < BOOK_PLY_LIMIT; ++plies) {
        Move m = pick_text_book_move(pos);
        fuzz::check_move_is_legal(m, "the text book");
        if (is_null_move(m)) break;
        char text[INPUT_LINE_SIZE];
        format_coord(text, m);
        handle_input_line(text);
        fuzz::check_position(text);
    }
    return 0;
}
