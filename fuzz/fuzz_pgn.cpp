// PGN collections for book: the first byte picks the variant, the rest is
// the PGN file. The binary book is built from it, then probed along a few
// plies from the start position; each book move must be legal, learning from
// a result must keep the book readable, and the position is checked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/notation.h"
#include "book/binbook.h"
#include "book/bookbuild.h"
#include "frontend/loop.h"
#include "fuzz/harness.h"
#include "fuzz/legal.h"
#include "fuzz/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Position& pos = game_position();
    fuzz::new_game();
    if (!fuzz::select_variant_from_first_byte(data, size)) return 0;
    fuzz::write_file("games.pgn", data + 1, size - 1);
    fuzz::set_stdin(std::string("games.pgn\n65536\n"));
    build_binary_book(pos, ask_user);
    fuzz::check_position("book");
    char force[] = "force";
    handle_input_line(force);
    for (int plies = 0; plies < 8; ++plies) {
        Move m = pick_binary_book_move(pos);
        fuzz::check_move_is_legal(m, "the binary book");
        if (is_null_move(m)) break;
        learn_from_result(plies % 3);
        char text[INPUT_LINE_SIZE];
        format_coord(text, m);
        handle_input_line(text);
        fuzz::check_position(text);
    }
    return 0;
}
