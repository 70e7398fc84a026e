#include "board/diagram.h"

#include <array>

#include "board/position.h"

namespace {

// Two characters per piece code; black pieces carry a leading "*".
inline constexpr std::array<const char*, PIECE_CODES> piece_glyphs = {
    "!!", " P", "*P", " N", "*N", " K", "*K", " R", "*R", " Q", "*Q", " B", "*B", "  "};

constexpr const char* BOARD_RULE = "+----+----+----+----+----+----+----+----+";

// One rank as it is printed: the rank number, then the squares in the order
// the viewer reads them; the frame cells of the mailbox row are skipped.
void print_rank(const Position& pos, FILE* out, int rank, bool reversed) {
    std::fprintf(out, "%d |", rank + 1);
    int row_start = 12 * (rank + 2);
    for (int i = 0; i < 12; ++i) {
        int sq = reversed ? row_start + 11 - i : row_start + i;
        int piece = pos.board[sq];
        if (piece == OffBoard || piece < 0 || piece >= PIECE_CODES) continue;
        std::fprintf(out, " %s |", piece_glyphs[piece]);
    }
    std::fprintf(out, "\n  %s\n", BOARD_RULE);
}

}  // namespace

void print_board(const Position& pos, FILE* out, int orientation) {
    bool white_at_bottom = (orientation & 1) != 0;
    std::fprintf(out, "  %s\n", BOARD_RULE);
    if (white_at_bottom) {
        for (int rank = 7; rank >= 0; --rank) print_rank(pos, out, rank, false);
        std::fputs("\n     a    b    c    d    e    f    g    h\n\n", out);
    } else {
        for (int rank = 0; rank < 8; ++rank) print_rank(pos, out, rank, true);
        std::fputs("\n     h    g    f    e    d    c    b    a\n\n", out);
    }
}
