// The command table and the game record, driven through the same entry the
// command loop uses for every line it reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/state.h"
#include "book/binbook.h"
#include "diag/epdtest.h"
#include "frontend/clock.h"
#include "frontend/loop.h"
#include "search/hash.h"
#include "search/output.h"
#include "search/timecontrol.h"
#include "tests/board_helpers.h"
#include "tests/engine_setup.h"

namespace {

class FrontEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { prepare_engine_tables(); }

    void SetUp() override {
        select_normal_chess();
        set_up_first_game();
        reset_front_end_state();
        post_mode = 0;
        game_result = InProgress;
    }

    // One line as the loop hands it over: typed move or command.
    static void line(const std::string& text) {
        char buffer[INPUT_LINE_SIZE];
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        handle_input_line(buffer);
    }
};

TEST_F(FrontEnd, PostTogglesAtTheConsoleAndOnlyTurnsOnInXboardMode) {
    line("post");
    EXPECT_EQ(post_mode, 1);
    line("post");
    EXPECT_EQ(post_mode, 0);
    xboard_mode = 1;
    line("post");
    EXPECT_EQ(post_mode, 1);
    line("post");
    EXPECT_EQ(post_mode, 1);
    line("nopost");
    EXPECT_EQ(post_mode, 0);
}

TEST_F(FrontEnd, RatingReadsBothNumbersAndZeroMeansTheDefault) {
    line("rating 0 1850");
    EXPECT_EQ(own_rating, 2000);
    EXPECT_EQ(opponent_rating, 1850);
    line("rating 2100");
    EXPECT_EQ(own_rating, 2100);
    EXPECT_EQ(opponent_rating, 1850);
    line("rating");
    line("rating junk");
    EXPECT_EQ(own_rating, 2100);
    EXPECT_EQ(opponent_rating, 1850);
}

TEST_F(FrontEnd, VariantTakesTheFirstKeywordInItsOwnOrder) {
    struct Case {
        const char* line;
        int variant;
        int knight_value;
    } cases[] = {
        {"variant crazyhouse", Crazyhouse, 210},
        {"variant bughouse", Bughouse, 210},
        {"variant giveaway", Suicide, 250},
        {"variant suicide", Suicide, 250},
        {"variant losers", Losers, 250},
        {"variant crazyhouse normal", Normal, 310},
        {"variant losers bughouse", Bughouse, 210},
        {"VARIANT CRAZYHOUSE", Crazyhouse, 210},
    };
    for (const Case& c : cases) {
        line("variant normal");
        line(c.line);
        EXPECT_EQ(variant, c.variant) << c.line;
        EXPECT_EQ(piece_value[WhiteKnight], c.knight_value) << c.line;
    }
    line("variant bughouse");
    line("variant kriegspiel");
    EXPECT_EQ(variant, Bughouse);
}

TEST_F(FrontEnd, VariantInAGameKeepsTakeBacksRepetitionsAndQuietMoves) {
    // Suicide generation leaves its captures-only answer behind; another
    // variant must still see the quiet moves.
    line("variant suicide");
    line("force");
    for (const char* m : {"e2e3", "b7b5", "f1b5"}) line(m);
    line("variant normal");
    EXPECT_EQ(captures_only, 0);
    EXPECT_EQ(board_test::legal_move_count(), 18);  // the bishop pins d7

    // The recomputed key carries into the history: a take-back returns to
    // the key recorded there, and a repetition across the change is found.
    line("new");
    line("force");
    for (const char* m : {"g1f3", "g8f6", "f3g1"}) line(m);
    line("variant crazyhouse");
    EXPECT_EQ(hash_history[game_ply], hash_key);
    line("undo");
    EXPECT_EQ(hash_history[game_ply], hash_key);
    // The position after the third move comes back twice more.
    for (const char* m : {"f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"})
        line(m);
    ply = 1;
    EXPECT_EQ(is_draw_by_repetition(), 1);
    ply = 0;
}

TEST_F(FrontEnd, TypedMovesAreRecordedAndTakenBack) {
    line("force");
    uint32_t start_key = hash_key;
    line("e2e4");
    line("e7e5");
    line("g1f3");
    ASSERT_EQ(game_ply, 3);
    EXPECT_EQ(board[make_square(5, 2)], WhiteKnight);
    EXPECT_EQ(hash_history[3], hash_key);
    EXPECT_STREQ(book_line, "e2e4e7e5g1f3");
    EXPECT_EQ(white_to_move, 0);

    line("undo");
    EXPECT_EQ(game_ply, 2);
    EXPECT_EQ(white_to_move, 1);
    line("removeall");  // matched on its first five letters
    EXPECT_EQ(game_ply, 0);
    EXPECT_EQ(hash_key, start_key);
    EXPECT_EQ(board[make_square(4, 1)], WhitePawn);
    line("remove");  // fewer than two moves: nothing
    line("undo");
    EXPECT_EQ(game_ply, 0);
    EXPECT_EQ(hash_key, start_key);
}

TEST_F(FrontEnd, CommandsAreLowercasedButSetboardKeepsItsCase) {
    line("FORCE");
    EXPECT_EQ(force_mode, 1);
    line("setboard 8/8/8/8/8/8/8/K6k w - -");
    EXPECT_EQ(board[A1], WhiteKing);
    EXPECT_EQ(board[H1], BlackKing);
    line("NEW");
    EXPECT_EQ(force_mode, 0);
    EXPECT_EQ(board[E1], WhiteKing);
}

TEST_F(FrontEnd, SetboardStartsAFreshGameRecord) {
    line("force");
    line("e2e4");
    line("e7e5");
    line("setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(game_ply, 0);
    EXPECT_EQ(hash_history[0], hash_key);
    uint32_t key = hash_key;
    line("undo");
    EXPECT_EQ(hash_key, key);
    EXPECT_EQ(board[H1], WhiteRook);
}

TEST_F(FrontEnd, EditModePlacesClearsAndLeavesWithoutBook) {
    line("force");
    line("e2e4");
    line("edit");
    line("e7e5");  // not a move in edit mode
    EXPECT_EQ(game_ply, 1);
    line("#");
    EXPECT_EQ(game_ply, 0);
    line("Ke1");
    line("pe4");
    line("c");
    line("ke8");
    line("qd8");
    line("xd8");
    EXPECT_EQ(board[E1], WhiteKing);
    EXPECT_EQ(board[make_square(4, 3)], WhitePawn);
    EXPECT_EQ(board[E8], BlackKing);
    EXPECT_EQ(board[D8], Empty);
    EXPECT_EQ(board[A1], Empty);
    line(".");
    EXPECT_EQ(edit_mode, 0);
    EXPECT_EQ(book_line_plies, 50);
    EXPECT_EQ(book_line[0], 0);
    EXPECT_EQ(ep_square, 0);
    EXPECT_EQ(hash_history[0], hash_key);
    EXPECT_EQ(piece_count, 3);
}

TEST_F(FrontEnd, NewResetsTheGameAndKeepsTheModes) {
    line("xboard");
    line("post");
    line("easy");
    line("fritz");
    line("variant crazyhouse");
    line("force");
    line("st 5");
    line("e2e4");
    line("go");
    hand_value[WhiteQueen] = 5;
    own_rating = 1500;
    line("new");
    EXPECT_EQ(variant, Normal);
    EXPECT_EQ(piece_value[WhiteKnight], 310);
    EXPECT_EQ(hand_value[WhiteQueen], hand_value_default[WhiteQueen]);
    EXPECT_EQ(force_mode, 0);
    EXPECT_EQ(engine_side, 0);
    EXPECT_EQ(game_ply, 0);
    EXPECT_EQ(fixed_move_time, 0);
    EXPECT_EQ(own_rating, 2000);
    EXPECT_EQ(white_to_move, 1);
    EXPECT_EQ(xboard_mode, 1);
    EXPECT_EQ(post_mode, 1);
    EXPECT_EQ(ponder_enabled, 0);
    EXPECT_EQ(keep_hash, 1);
}

TEST_F(FrontEnd, ConsoleAnalysisStartsNoSearchAndExitOnlyLeavesIt) {
    line("analyze");  // a console search could not be stopped: it must not start
    EXPECT_EQ(analyze_mode, 1);
    EXPECT_EQ(background_search, 0);
    line("exit");
    EXPECT_EQ(analyze_mode, 0);
    EXPECT_EQ(background_search, 0);
}

TEST_F(FrontEnd, TypedMovesStopAtTheEndOfTheGameRecord) {
    line("force");
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < GAME_RECORD_PLIES; ++i) line(shuffle[i % 4]);
    ASSERT_EQ(game_ply, GAME_RECORD_PLIES);
    line("g1f3");
    EXPECT_EQ(game_ply, GAME_RECORD_PLIES);
    EXPECT_EQ(board[G1], WhiteKnight);
}

TEST_F(FrontEnd, StatisticsAfterAMoveWithoutSearchShowNoRates) {
    reset_search_stats();
    testing::internal::CaptureStdout();
    print_statistics_block(0, false);
    std::string full = testing::internal::GetCapturedStdout();
    EXPECT_EQ(full.rfind("\nNodes: 0 (0.00% qnodes)\nNPS: N/A\n", 0), 0u) << full;
    EXPECT_EQ(full.find("nan"), std::string::npos) << full;
    EXPECT_NE(full.find("White hand: 0  Black hand : 0\nHash : "), std::string::npos) << full;

    testing::internal::CaptureStdout();
    print_statistics_block(0, true);
    std::string short_form = testing::internal::GetCapturedStdout();
    EXPECT_EQ(short_form.find("Hash :"), std::string::npos);
    EXPECT_NE(short_form.find("Material score: 0   Eval : "), std::string::npos);
}

TEST(EpdVerdict, BestAndAvoidMovesAreFoundAsText) {
    struct Case {
        const char* line;
        const char* move;
        int solved;
        int marker;
    } cases[] = {
        {"fen w - - bm Nf3; id \"a\";", "Nf3", 1, 1},
        {"fen w - - bm Nf3; id \"a\";", "Nc3", 0, 1},
        {"fen w - - am Nf3; id \"a\";", "Nc3", 1, 1},
        {"fen w - - am Nf3; id \"a\";", "Nf3", 0, 1},
        {"fen w - - bm Qxf7+; id \"a\";", "Qxf7", 1, 1},  // plain text search
        {"fen w - - bm Qxf7; id \"a\";", "Qxf7+", 0, 1},
        {"fen w - - id \"none\";", "e4", 0, 0},
        {"fen w - - am Nf3;", "", 0, 1},  // no move solves nothing
    };
    for (const Case& c : cases) {
        int marker = -1;
        EXPECT_EQ(epd_line_solved(c.line, c.move, &marker), c.solved) << c.line << " / " << c.move;
        EXPECT_EQ(marker, c.marker) << c.line;
    }
}

}  // namespace
