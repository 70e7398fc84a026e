// The engine's fixed limits at their edges: the widest move lists.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board_helpers.h"
#include "frontend/loop.h"

using namespace board_test;

namespace {

struct WideList {
    const char* name;
    int variant;
    const char* fen;
    const char* white_hand;
    int pseudo_legal;  // generated moves
    int legal;
};

// The most legal moves known in chess; a hand of every kind dropped on an
// otherwise empty board (48 pawn squares, 62 for each piece, 3 king moves);
// nine queens and a full hand, past the 300 moves a list once held.
constexpr WideList wide_lists[] = {
    {"218 moves", Normal, "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - -", "", 218, 218},
    {"kings and a full hand", Crazyhouse, "k7/8/8/8/8/8/8/7K w - -", "PNBRQ", 299, 299},
    {"queens and a full hand", Crazyhouse, "6bk/6pp/Q1Q1Q3/8/Q1Q1Q3/8/Q1Q1Q3/1Q1Q1Q1K w - -",
     "PNBRQ", 336, 336},
};

}  // namespace

TEST(Limits, WidestMoveListsAreWholeAndDistinct) {
    Position& pos = game_position();
    for (const WideList& w : wide_lists) {
        set_up(pos, w.variant, w.fen, w.white_hand, "");
        std::vector<std::string> texts = generated_texts(pos);
        EXPECT_EQ(static_cast<int>(texts.size()), w.pseudo_legal) << w.name;
        EXPECT_LE(static_cast<int>(texts.size()), MAX_MOVES) << w.name;
        EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size()) << w.name;
        EXPECT_EQ(legal_move_count(pos), w.legal) << w.name;
        EXPECT_TRUE(position_ok(pos)) << w.name;
    }
}
