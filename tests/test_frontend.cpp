// The command table and the game record, driven through the same entry the
// command loop uses for every line it reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/record.h"
#include "board/state.h"
#include "book/binbook.h"
#include "diag/epdtest.h"
#include "frontend/clock.h"
#include "frontend/loop.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/output.h"
#include "search/timecontrol.h"
#include "tests/board_helpers.h"
#include "tests/engine_setup.h"

namespace {

class FrontEnd : public ::testing::Test {
protected:
    // Each test starts from a fresh engine (tests/main.cpp).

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
    Position& pos = game_position();
    // Suicide generation answers that captures were compulsory; another
    // variant must still see the quiet moves.
    line("variant suicide");
    line("force");
    for (const char* m : {"e2e3", "b7b5", "f1b5"}) line(m);
    line("variant normal");
    EXPECT_EQ(board_test::legal_move_count(pos), 18);  // the bishop pins d7

    // The recomputed key carries into the history: a take-back returns to
    // the key recorded there, and a repetition across the change is found.
    line("new");
    line("force");
    for (const char* m : {"g1f3", "g8f6", "f3g1"}) line(m);
    line("variant crazyhouse");
    EXPECT_EQ(game_record.keys[game_record.ply], pos.hash_key);
    line("undo");
    EXPECT_EQ(game_record.keys[game_record.ply], pos.hash_key);
    // The position after the third move comes back twice more.
    for (const char* m : {"f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"})
        line(m);
    pos.ply = 1;
    EXPECT_EQ(is_draw_by_repetition(pos, game_record, pos.ply, nullptr), 1);
    pos.ply = 0;
}

TEST_F(FrontEnd, TypedMovesAreRecordedAndTakenBack) {
    Position& pos = game_position();
    line("force");
    uint32_t start_key = pos.hash_key;
    line("e2e4");
    line("e7e5");
    line("g1f3");
    ASSERT_EQ(game_record.ply, 3);
    EXPECT_EQ(pos.board[make_square(5, 2)], WhiteKnight);
    EXPECT_EQ(game_record.keys[3], pos.hash_key);
    EXPECT_STREQ(book_line, "e2e4e7e5g1f3");
    EXPECT_EQ(pos.white_to_move, 0);

    line("undo");
    EXPECT_EQ(game_record.ply, 2);
    EXPECT_EQ(pos.white_to_move, 1);
    line("removeall");  // matched on its first five letters
    EXPECT_EQ(game_record.ply, 0);
    EXPECT_EQ(pos.hash_key, start_key);
    EXPECT_EQ(pos.board[make_square(4, 1)], WhitePawn);
    line("remove");  // fewer than two moves: nothing
    line("undo");
    EXPECT_EQ(game_record.ply, 0);
    EXPECT_EQ(pos.hash_key, start_key);
}

TEST_F(FrontEnd, CommandsAreLowercasedButSetboardKeepsItsCase) {
    Position& pos = game_position();
    line("FORCE");
    EXPECT_EQ(force_mode, 1);
    line("setboard 8/8/8/8/8/8/8/K6k w - -");
    EXPECT_EQ(pos.board[A1], WhiteKing);
    EXPECT_EQ(pos.board[H1], BlackKing);
    line("NEW");
    EXPECT_EQ(force_mode, 0);
    EXPECT_EQ(pos.board[E1], WhiteKing);
}

TEST_F(FrontEnd, SetboardStartsAFreshGameRecord) {
    Position& pos = game_position();
    line("force");
    line("e2e4");
    line("e7e5");
    line("setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(game_record.ply, 0);
    EXPECT_EQ(game_record.keys[0], pos.hash_key);
    uint32_t key = pos.hash_key;
    line("undo");
    EXPECT_EQ(pos.hash_key, key);
    EXPECT_EQ(pos.board[H1], WhiteRook);
}

TEST_F(FrontEnd, EditModePlacesClearsAndLeavesWithoutBook) {
    Position& pos = game_position();
    line("force");
    line("e2e4");
    line("edit");
    line("e7e5");  // not a move in edit mode
    EXPECT_EQ(game_record.ply, 0);  // nothing is taken back into an edited board
    line("#");
    EXPECT_EQ(game_record.ply, 0);
    line("Ke1");
    line("pe4");
    line("c");
    line("ke8");
    line("qd8");
    line("xd8");
    EXPECT_EQ(pos.board[E1], WhiteKing);
    EXPECT_EQ(pos.board[make_square(4, 3)], WhitePawn);
    EXPECT_EQ(pos.board[E8], BlackKing);
    EXPECT_EQ(pos.board[D8], Empty);
    EXPECT_EQ(pos.board[A1], Empty);
    line(".");
    EXPECT_EQ(edit_mode, 0);
    EXPECT_EQ(book_line_plies, 50);
    EXPECT_EQ(book_line[0], 0);
    EXPECT_EQ(pos.ep_square, 0);
    EXPECT_EQ(game_record.keys[0], pos.hash_key);
    EXPECT_EQ(pos.piece_count, 3);
}

TEST_F(FrontEnd, NewResetsTheGameAndKeepsTheModes) {
    Position& pos = game_position();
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
    EXPECT_EQ(game_record.ply, 0);
    EXPECT_EQ(time_manager.limits.move_time, 0);
    EXPECT_EQ(own_rating, 2000);
    EXPECT_EQ(pos.white_to_move, 1);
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

TEST_F(FrontEnd, LongGamesGoOnWithTakeBacksAndRepetitionsIntact) {
    Position& pos = game_position();
    line("d");  // no diagram after every move
    line("force");
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const int plies = GAME_RECORD_PLIES + 200;  // past the end of the record
    for (int i = 0; i < plies; ++i) {
        line(shuffle[i % 4]);
        ASSERT_EQ(game_move_number(), i + 1) << "ply " << i;
    }
    // The start position again: a repetition, seen at the root of a search.
    pos.ply = 1;
    EXPECT_EQ(is_draw_by_repetition(pos, game_record, pos.ply, nullptr), 1);
    pos.ply = 0;
    // Two thousand plies can still be taken back, each one exactly.
    for (int i = plies - 1; i >= plies - 2000; --i) {
        line("undo");
        ASSERT_EQ(game_move_number(), i);
        ASSERT_EQ(game_record.keys[game_record.ply], pos.hash_key);
    }
    EXPECT_EQ(pos.board[G1], WhiteKnight);
    EXPECT_EQ(pos.board[G8], BlackKnight);
    EXPECT_EQ(game_result, InProgress);
}

namespace {

// What a take-back has to bring back exactly.
struct GameState {
    int cells[BOARD_CELLS];
    int hands[2][16];
    int white_hand, black_hand, side, fifty;
    uint32_t key, hand_key;
    bool operator==(const GameState& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

GameState game_state(Position& pos) {
    GameState g;
    std::memset(&g, 0, sizeof g);
    std::memcpy(g.cells, pos.board, sizeof pos.board);
    std::memcpy(g.hands, pos.holdings, sizeof pos.holdings);
    g.white_hand = pos.white_hand_value;
    g.black_hand = pos.black_hand_value;
    g.side = pos.white_to_move;
    g.fifty = pos.fifty_count;
    g.key = pos.hash_key;
    g.hand_key = pos.hold_key;
    return g;
}

}  // namespace

TEST_F(FrontEnd, TakeBacksRestoreTheHandsWhateverCameBetween) {
    Position& pos = game_position();
    // Each case: the set-up lines, the move taken back, and the command given
    // between the move and its take-back.
    struct Case {
        const char* setup[4];
        const char* move;
        const char* between;
    } cases[] = {
        {{"variant crazyhouse", "e2e4", "d7d5", nullptr}, "e4d5", "holding [] []"},
        {{"variant crazyhouse", "e2e4", "d7d5", "e4d5"}, "d8d5", "holding [QQQ] [rr]"},
        {{"variant crazyhouse", "holding [N] []", nullptr, nullptr}, "N@e4", "holding [] [pppp]"},
        {{"variant bughouse", "holding [P] [n]", nullptr, nullptr}, "P@e4", "holding [] []"},
        {{"variant bughouse", "holding [] [n]", "e2e4", nullptr}, "n@e5", "holding [Q] []"},
    };
    for (const Case& c : cases) {
        line("new");
        line("d");
        line("force");
        for (const char* l : c.setup)
            if (l) line(l);
        const GameState before = game_state(pos);
        const int plies = game_record.ply;
        line(c.move);
        ASSERT_EQ(game_record.ply, plies + 1) << c.move;
        line(c.between);
        line("undo");
        EXPECT_EQ(game_record.ply, plies) << c.move;
        EXPECT_TRUE(game_state(pos) == before) << c.move << " / " << c.between;
        EXPECT_TRUE(position_ok(pos)) << c.move;
        line("d");
    }
}

TEST_F(FrontEnd, CommandsATakeBackCannotUndoStartANewRecord) {
    Position& pos = game_position();
    // 1.e4 e5 2.Nf3 Nc6 3.Bc4 Nf6 4.O-O, then the move handed to White.
    line("d");
    line("force");
    for (const char* m : {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1"}) line(m);
    line("white");
    EXPECT_EQ(game_record.ply, 0);
    EXPECT_EQ(game_record.keys[0], pos.hash_key);
    const GameState handed = game_state(pos);
    line("undo");
    EXPECT_TRUE(game_state(pos) == handed);
    // White to move after 4.O-O, not Black to move after 4...O-O taken
    // back as if Black had played it.
    testing::internal::CaptureStdout();
    line("perft 1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Raw nodes for depth 1: 30\n");

    // The side already to move: nothing changes, the record stays.
    line("new");
    line("force");
    line("e2e4");
    line("black");
    EXPECT_EQ(game_record.ply, 1);
    EXPECT_EQ(pos.ep_square, make_square(4, 2));
    // Handing the move back drops the en-passant square with the record.
    line("white");
    EXPECT_EQ(game_record.ply, 0);
    EXPECT_EQ(pos.ep_square, 0);

    // A change of variant in either direction between a capture and its
    // take-back.
    const char* switches[][2] = {{"variant normal", "variant crazyhouse"},
                                 {"variant crazyhouse", "variant normal"}};
    for (const auto& sw : switches) {
        line("new");
        line(sw[0]);
        line("force");
        for (const char* m : {"e2e4", "d7d5", "e4d5"}) line(m);
        line(sw[1]);
        EXPECT_EQ(game_record.ply, 0) << sw[1];
        const GameState switched = game_state(pos);
        line("undo");
        EXPECT_TRUE(game_state(pos) == switched) << sw[1];
        EXPECT_TRUE(position_ok(pos)) << sw[1];
    }
    // The same variant again keeps the record.
    line("variant normal");
    line("d8d5");
    line("variant normal");
    EXPECT_EQ(game_record.ply, 1);
}

TEST_F(FrontEnd, EditLinesLeaveAPositionTheCommandsCanWalk) {
    Position& pos = game_position();
    line("d");
    line("force");
    line("edit");
    line("qe3");
    EXPECT_TRUE(position_ok(pos));
    EXPECT_EQ(pos.board[make_square(4, 2)], WhiteQueen);
    testing::internal::CaptureStdout();
    line("perft 1");
    // The queen's 18 moves and 18 others (the e-pawn is blocked).
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Raw nodes for depth 1: 36\n");
    line("undo");  // nothing to take back into an edited board
    EXPECT_EQ(pos.board[make_square(4, 2)], WhiteQueen);
    line("#");
    line("ke1");
    line("c");
    line("ke8");
    EXPECT_TRUE(position_ok(pos));
    testing::internal::CaptureStdout();
    line("perft 1");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Raw nodes for depth 1: 5\n");
    EXPECT_EQ(game_record.keys[0], pos.hash_key);
    line(".");
    EXPECT_EQ(edit_mode, 0);
    EXPECT_EQ(pos.piece_count, 2);
}

TEST_F(FrontEnd, PositionsWithSurplusKingsAreRefusedAndTheOldOneStays) {
    Position& pos = game_position();
    line("d");
    line("force");
    line("e2e4");
    const GameState before = game_state(pos);
    testing::internal::CaptureStdout();
    line("setboard k7/8/8/8/8/8/R7/n2K3k b - -");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Illegal position: more than one king of a colour.\n");
    EXPECT_TRUE(game_state(pos) == before);
    EXPECT_EQ(game_record.ply, 1);
    // The same in edit mode: the position before the edit comes back.
    line("edit");
    line("kd4");
    testing::internal::CaptureStdout();
    line(".");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Illegal position: more than one king of a colour.\n");
    EXPECT_EQ(edit_mode, 0);
    EXPECT_EQ(std::memcmp(game_state(pos).cells, before.cells, sizeof before.cells), 0);
    EXPECT_TRUE(position_ok(pos));
    // Suicide kings are ordinary pieces.
    line("variant suicide");
    line("setboard k7/8/8/8/8/8/R7/n2K3k b - -");
    EXPECT_EQ(pos.board[H1], BlackKing);
    EXPECT_EQ(pos.board[make_square(0, 7)], BlackKing);
}

TEST_F(FrontEnd, SetboardTakesHandsAndTheFiftyCountFromTheFen) {
    Position& pos = game_position();
    line("d");
    line("force");
    // A long shuffle first: its fifty-move count must not carry over.
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 120; ++i) line(shuffle[i % 4]);
    ASSERT_GT(pos.fifty_count, 100);
    line("variant crazyhouse");
    line("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R[Nn] w KQkq - 0 1");
    EXPECT_EQ(pos.fifty_count, 0);
    EXPECT_EQ(pos.holdings[0][WhiteKnight], 1);
    line("N@d5");
    EXPECT_EQ(game_record.ply, 1);
    line("setboard 4k3/8/8/8/8/8/8/4K3 w - - 97 120");
    EXPECT_EQ(pos.fifty_count, 97);
}

TEST_F(FrontEnd, ATakeBackOrANewPositionReopensAFinishedGame) {
    line("d");
    line("force");
    line("e2e4");
    game_result = WhiteMates;
    line("undo");
    EXPECT_EQ(game_result, InProgress);
    game_result = RepetitionDraw;
    line("setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    EXPECT_EQ(game_result, InProgress);
    game_result = Draw;
    line("edit");
    line(".");
    EXPECT_EQ(game_result, InProgress);
}

TEST_F(FrontEnd, StatisticsAfterAMoveWithoutSearchShowNoRates) {
    Position& pos = game_position();
    reset_search_stats(own_context());
    testing::internal::CaptureStdout();
    print_statistics_block(pos, 0, false);
    std::string full = testing::internal::GetCapturedStdout();
    EXPECT_EQ(full.rfind("\nNodes: 0 (0.00% qnodes)\nNPS: N/A\n", 0), 0u) << full;
    EXPECT_EQ(full.find("nan"), std::string::npos) << full;
    EXPECT_NE(full.find("White hand: 0  Black hand : 0\nHash : "), std::string::npos) << full;

    testing::internal::CaptureStdout();
    print_statistics_block(pos, 0, true);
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
