/*
 * Checks the move-tree counter in two ways: leaf counts are compared directly with a table of
 * reference positions, and the text command is run with its printed output captured. The command
 * adds up the counts of all depths from 1 to the one asked for, whereas a table row holds the
 * leaves of a single depth. The depth last accepted lives in the global perft_depth, so the order
 * of commands within a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_helpers.h"
#include "diag/perft.h"
#include "frontend/loop.h"

using namespace board_test;

namespace {

// Rows up to this many leaves run here; the deeper ones are perft_bench's.
constexpr long LEAF_BUDGET = 200000;

// Googletest allows one stdout capture at a time, so each call opens and closes its own.
std::string run_perft_command(Position& pos, const char* line) {
    testing::internal::CaptureStdout();
    perft_command(pos, line);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(Perft, MatchesReferenceTable) {
    Position pos = game_position();
    std::vector<PerftRow> rows(1024);
    std::string path = std::string(TORVA_SOURCE_DIR) + "/tests/data/perft-reference.tsv";
    int n = read_perft_table(path.c_str(), rows.data(), static_cast<int>(rows.size()));
    // A short or unread table stops here; otherwise the loop could pass after comparing almost
    // nothing.
    ASSERT_GT(n, 400) << path;
    int checked = 0;
    for (int i = 0; i < n; ++i) {
        const PerftRow& r = rows[i];
        if (r.leaves > LEAF_BUDGET) continue;
        set_up(pos, r.variant, r.fen, r.white_hand, r.black_hand);
        EXPECT_EQ(perft_leaves(pos, r.depth), r.leaves) << r.id << " depth " << r.depth;
        ++checked;
    }
    // Every variant and most rows are covered at this budget.
    EXPECT_GT(checked, 330);
}

TEST(Perft, CommandPrintsRunningSumAndKeepsDepth) {
    Position pos = game_position();
    set_up(pos, Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    // Differs from every depth asked for below, so a command that ignored its argument would show.
    perft_depth = 4;
    EXPECT_EQ(run_perft_command(pos, "perft 1"), "Raw nodes for depth 1: 20\n");
    EXPECT_EQ(run_perft_command(pos, "perft 2"), "Raw nodes for depth 2: 420\n");
    // The sum is 20 + 400 + 8902 = 9322.
    EXPECT_EQ(run_perft_command(pos, "perft 3"), "Raw nodes for depth 3: 9322\n");
    // No number, or one that cannot be read, repeats the last depth.
    EXPECT_EQ(run_perft_command(pos, "perft"), "Raw nodes for depth 3: 9322\n");
    EXPECT_EQ(run_perft_command(pos, "perft x"), "Raw nodes for depth 3: 9322\n");
    EXPECT_EQ(run_perft_command(pos, "perft 0"), "Raw nodes for depth 0: 0\n");
    // A negative depth counts nothing.
    EXPECT_EQ(run_perft_command(pos, "perft -5"), "Raw nodes for depth 0: 0\n");
    EXPECT_EQ(perft_depth, 0);
}

TEST(Perft, CommandLeavesPositionAsFound) {
    Position pos = game_position();
    set_up(pos, Normal, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6");
    const uint32_t key = pos.hash_key;
    EXPECT_EQ(run_perft_command(pos, "perft 2"), "Raw nodes for depth 2: 738\n");
    // File 5, rank 5, counted from zero, is f6: the en passant square must survive making and
    // unmaking moves.
    EXPECT_EQ(pos.ep_square, make_square(5, 5));
    EXPECT_EQ(pos.hash_key, key);
    EXPECT_EQ(pos.ply, 0);
    EXPECT_TRUE(piece_list_matches_board(pos));
}

TEST(Perft, DepthsThatWouldNeverEndAreRefused) {
    Position pos = game_position();
    set_up(pos, Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(run_perft_command(pos, "perft 2"), "Raw nodes for depth 2: 420\n");
    const std::string refused = "Perft depth refused: at most 12 plies.\n";
    // Too large for 32 bits; the next number overflows 64 bits as well, so neither may wrap round
    // to a small, accepted depth.
    EXPECT_EQ(run_perft_command(pos, "perft 99999999999"), refused);
    EXPECT_EQ(run_perft_command(pos, "perft 99999999999999999999"), refused);
    EXPECT_EQ(run_perft_command(pos, "perft 13"), refused);
    // The refused depth is not kept.
    EXPECT_EQ(run_perft_command(pos, "perft"), "Raw nodes for depth 2: 420\n");
    // Mated: the deepest depth allowed returns at once.
    set_up(pos, Normal, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -");
    EXPECT_EQ(run_perft_command(pos, "perft 12"), "Raw nodes for depth 12: 0\n");
}
