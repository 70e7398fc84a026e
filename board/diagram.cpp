#include "board/diagram.h"

#include <array>
#include <cstdio>

#include "board/position.h"

namespace {

// Two characters per piece code; black pieces carry a leading "*".
inline constexpr std::array<const char*, PIECE_CODES> piece_glyphs = {
    "!!", " P", "*P", " N", "*N", " K", "*K", " R", "*R", " Q", "*Q", " B", "*B", "  "};

constexpr const char* BOARD_RULE = "+----+----+----+----+----+----+----+----+";

// Appends to the diagram text; what would not fit is left out.
struct DiagramText {
    char* text;
    int length;

    template <typename... Args>
    void add(const char* format, Args... args) {
        const int room = BOARD_TEXT_SIZE - length;
        const int n = std::snprintf(text + length, static_cast<size_t>(room), format, args...);
        if (n > 0) length += n < room ? n : room - 1;
    }
};

// One rank as it is shown: the rank number, then the squares in the order
// the viewer reads them; the frame cells of the mailbox row are skipped.
void write_rank(const Position& pos, DiagramText& out, int rank, bool reversed) {
    out.add("%d |", rank + 1);
    int row_start = 12 * (rank + 2);
    for (int i = 0; i < 12; ++i) {
        int sq = reversed ? row_start + 11 - i : row_start + i;
        int piece = pos.board[sq];
        if (piece == OffBoard || piece < 0 || piece >= PIECE_CODES) continue;
        out.add(" %s |", piece_glyphs[piece]);
    }
    out.add("\n  %s\n", BOARD_RULE);
}

}  // namespace

void write_board(const Position& pos, char* text, int orientation) {
    DiagramText out{text, 0};
    text[0] = '\0';
    bool white_at_bottom = (orientation & 1) != 0;
    out.add("  %s\n", BOARD_RULE);
    if (white_at_bottom) {
        for (int rank = 7; rank >= 0; --rank) write_rank(pos, out, rank, false);
        out.add("%s", "\n     a    b    c    d    e    f    g    h\n\n");
    } else {
        for (int rank = 0; rank < 8; ++rank) write_rank(pos, out, rank, true);
        out.add("%s", "\n     h    g    f    e    d    c    b    a\n\n");
    }
}
