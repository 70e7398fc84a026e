#include "book/textbook.h"

#include <cstdio>

#include "board/position.h"

namespace {

const char* text_book_name(int v) {
    switch (v) {
        case Crazyhouse: return "zh.opn";
        case Bughouse: return "bug.opn";
        case Suicide: return "suicide.opn";
        case Losers: return "losers.opn";
        default: return "normal.opn";
    }
}

}  // namespace

// Book lines are not read yet: the book is empty whether or not its file
// exists, but a missing file is still reported as such.
int load_text_book() {
    FILE* f = std::fopen(text_book_name(variant), "r");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

Move choose_text_book_move() { return null_move; }
