// The strong style's proof search in suicide and losers: proofs with their
// lines under a node budget, what the table keeps for the next run, the
// table's size setting, and think's use of it (the losers mate rule and the
// compulsory captures of the alpha-beta search).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/record.h"
#include "board/state.h"
#include "frontend/loop.h"
#include "play/think.h"
#include "proof/dfpn.h"
#include "proof/pnsearch.h"
#include "eval/suicide.h"
#include "search/quiesce.h"
#include "search/rootsearch.h"
#include "search/search.h"
#include "search/style.h"
#include "search/timecontrol.h"
#include "tests/board_helpers.h"
#include "tests/engine_setup.h"

namespace {

using board_test::coord;

class TableProofSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Position& pos = game_position();
        prepare_engine_tables(pos);
    }

    void SetUp() override {
        select_style(StyleName::Strong);
        xboard_mode = 0;
        post_mode = 0;
        analyze_mode = 0;
        background_search = 0;
        game_result = InProgress;
        time_manager.set_proof_budget(1 << 30);
        dfpn_node_budget = 4000000;
        dfpn_table_megabytes = 16;
        dfpn_clear_table();
    }


    static void set_up(int v, const char* fen) {
        Position& pos = game_position();
        board_test::set_up(pos, v, fen);
        pos.ply = 1;
    }

    static std::string prove_output() {
        Position& pos = game_position();
        testing::internal::CaptureStdout();
        prove_position(pos);
        return testing::internal::GetCapturedStdout();
    }

    static std::vector<std::string> printed_line(const std::string& out) {
        std::vector<std::string> line;
        const size_t at = out.find("PV: ");
        if (at == std::string::npos) return line;
        std::istringstream words(out.substr(at + 4, out.find('\n', at) - at - 4));
        for (std::string w; words >> w;) line.push_back(w);
        return line;
    }

    static bool has_legal_move() {
        Position& pos = game_position();
        MoveList list;
        const int n = pn_node_moves(pos, list);
        return count_legal_moves(pos, list, n, 1) > 0;
    }

    // Plays the line (each move legal under the variant's obligations) and
    // tells whether it ends with the game won by winner (0 White, 1 Black);
    // the position is restored.
    static bool line_wins(const std::vector<std::string>& line, int winner) {
        Position& pos = game_position();
        std::vector<Move> made;
        bool legal = true;
        for (const std::string& text : line) {
            MoveList list;
            const int n = pn_node_moves(pos, list);
            Move found = null_move;
            for (int i = 0; i < n; ++i)
                if (coord(list[i]) == text && is_legal_move(pos, list, i)) found = list[i];
            if (is_null_move(found)) {
                legal = false;
                break;
            }
            make_one_move(pos, found);
            made.push_back(found);
        }
        bool won = false;
        if (legal) {
            const int mover = pos.white_to_move ? 0 : 1;
            SquareSet left = pos.colour_squares[winner];
            if (variant == Losers) left &= ~pos.piece_sets[winner == 0 ? WhiteKing : BlackKing];
            // The winner has nothing left to lose, or is to move with no move.
            won = left == 0 || (mover == winner && !has_legal_move());
        }
        for (auto it = made.rbegin(); it != made.rend(); ++it) unmake_one_move(pos, *it);
        return won;
    }
};

TEST_F(TableProofSearch, ProvesWinsAndLossesWithTheirLines) {
    Position& pos = game_position();
    struct Case {
        int variant;
        const char* fen;
        DfpnVerdict verdict;
        int winner;
    };
    const Case cases[] = {
        // White wins, and White to move loses (both found by a stronger peer
        // in under two seconds, beyond the arena search at 19,000,000 nodes).
        {Suicide, "8/5N2/8/7Q/8/2n5/7P/8 w - - 0 1", DfpnVerdict::Won, 0},
        {Suicide, "8/8/3p4/1q6/8/8/5P2/8 w - - 0 1", DfpnVerdict::Lost, 1},
        // Losers: the rook is given away; the rook must be taken.
        {Losers, "4k3/8/8/3p4/8/8/8/R3K3 w - - 0 1", DfpnVerdict::Won, 0},
        {Losers, "7k/8/8/8/8/8/1r6/K6R w - - 0 1", DfpnVerdict::Lost, 1},
    };
    for (const Case& c : cases) {
        set_up(c.variant, c.fen);
        const std::string out = prove_output();
        EXPECT_EQ(dfpn_last_run.verdict, c.verdict) << c.fen << "\n" << out;
        EXPECT_NE(out.find(c.verdict == DfpnVerdict::Won ? "This position is WON." : "This position is LOST."),
                  std::string::npos) << out;
        const std::vector<std::string> line = printed_line(out);
        EXPECT_FALSE(line.empty()) << out;
        EXPECT_TRUE(line_wins(line, c.winner)) << c.fen << "\n" << out;
        if (c.verdict == DfpnVerdict::Won) EXPECT_EQ(coord(proof_move), line[0]);
        else EXPECT_TRUE(is_null_move(proof_move));
        EXPECT_EQ(pos.ply, 1);
    }
}

TEST_F(TableProofSearch, WhatWasProvedIsKeptForTheNextRun) {
    Position& pos = game_position();
    set_up(Suicide, "8/5N2/8/7Q/8/2n5/7P/8 w - - 0 1");
    const std::string first = prove_output();
    ASSERT_EQ(dfpn_last_run.verdict, DfpnVerdict::Won) << first;
    const long long first_nodes = dfpn_last_run.nodes;
    ASSERT_GT(first_nodes, 1000);
    // The same position again: the root's children are settled in the table.
    const std::string again = prove_output();
    EXPECT_EQ(dfpn_last_run.verdict, DfpnVerdict::Won) << again;
    EXPECT_LT(dfpn_last_run.nodes, 10) << again;
    // The position two plies on, after the winning move and the longest defence.
    const std::vector<std::string> line = printed_line(first);
    ASSERT_GE(line.size(), 3u);
    // The moves are made as game moves; the run below reuses the undo
    // entries above its root, so the position comes back from a snapshot.
    PositionSnapshot before;
    save_position(pos, before);
    pos.ply = 0;
    for (int i = 0; i < 2; ++i) make_one_move(pos, board_test::generated_move(pos, line[i]));
    const std::string next = prove_output();
    EXPECT_EQ(dfpn_last_run.verdict, DfpnVerdict::Won) << next;
    EXPECT_LT(dfpn_last_run.nodes * 20, first_nodes) << next;
    restore_position(pos, before);
    pos.ply = 1;
}

TEST_F(TableProofSearch, TableSizeFollowsTheSettingAndBoundsTheSearchNotItsLength) {
    dfpn_table_megabytes = 1;
    set_up(Suicide, "8/8/3p4/1q6/8/8/5P2/8 w - - 0 1");
    const std::string out = prove_output();
    EXPECT_LE(dfpn_last_run.table_bytes, size_t{1} << 20);
    EXPECT_GE(dfpn_last_run.table_bytes, size_t{1} << 19);
    EXPECT_LE(dfpn_last_run.table_bytes_used, dfpn_last_run.table_bytes);
    EXPECT_NE(out.find(" of 0.75M"), std::string::npos) << out;
    // The small table still proves the loss: replacement, not an end.
    EXPECT_EQ(dfpn_last_run.verdict, DfpnVerdict::Lost) << out;
}

TEST_F(TableProofSearch, ANodeBudgetEndsTheRunUnproven) {
    dfpn_node_budget = 3000;
    set_up(Suicide, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const std::string out = prove_output();
    EXPECT_EQ(dfpn_last_run.verdict, DfpnVerdict::Unknown);
    EXPECT_NE(out.find("This position is UNKNOWN."), std::string::npos) << out;
    EXPECT_LE(dfpn_last_run.nodes, 3000 + 2);
    EXPECT_TRUE(is_null_move(proof_move));
}

// A move searched without a clock that ends by itself (UCI go depth, go
// nodes, go mate) bounds the proof search by nodes: with no stop to come,
// a proof that cannot be settled would otherwise run on for ever.
TEST_F(TableProofSearch, ThinkWithoutAClockBoundsTheProofByNodes) {
    Position& pos = game_position();
    const long long untimed = STRONG_STYLE.losing.untimed_proof_nodes;
    const struct {
        int depth;
        long nodes;
        int mate;
        long long most_proof_nodes;
    } cases[] = {
        {1, 0, 0, untimed},
        {0, 0, 2, untimed},
        {0, 4000, 0, 4000 * STRONG_STYLE.losing.proof_time_percent / 100},
    };
    for (const auto& c : cases) {
        dfpn_node_budget = 0;
        dfpn_clear_table();
        set_up(Suicide, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        pos.ply = 0;
        book_line_plies = BOOK_PLY_LIMIT;
        Limits& l = time_manager.limits;
        l.use_clock = false;
        l.move_time = 0;
        l.depth = c.depth;
        l.nodes = c.nodes;
        l.mate = c.mate;
        iteration_limit = 1;
        testing::internal::CaptureStdout();
        const Move m = think(pos);
        const std::string out = testing::internal::GetCapturedStdout();
        pos.ply = 0;
        l.use_clock = true;
        l.depth = l.mate = 0;
        l.nodes = 0;
        EXPECT_EQ(dfpn_last_run.verdict, DfpnVerdict::Unknown) << out;
        EXPECT_GT(dfpn_last_run.nodes, 0) << out;
        EXPECT_LE(dfpn_last_run.nodes, c.most_proof_nodes + 2) << out;
        EXPECT_FALSE(is_null_move(m)) << out;
        EXPECT_EQ(dfpn_node_budget, 0);
    }
}

// Think in losers: the strong style takes a mate as a win for the side that
// gives it (xboard's referee never lets the mated side win), and its
// alpha-beta search obeys the capture obligation.
TEST_F(TableProofSearch, ThinkInLosersMatesAndCaptures) {
    Position& pos = game_position();
    struct Case {
        StyleName style;
        const char* fen;
        long long node_budget;
        const char* expected;  // the move, or "!d8h4": anything but
    };
    const Case cases[] = {
        // After 1. f3 e5 2. g4: Qh4 mates.
        {StyleName::Strong, "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", 0, "d8h4"},
        {StyleName::Classic, "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", 0, "!d8h4"},
    };
    for (const Case& c : cases) {
        select_style(c.style);
        dfpn_node_budget = c.node_budget;
        set_up(Losers, c.fen);
        pos.ply = 0;
        time_manager.limits.move_time = 100;
        iteration_limit = 4;
        time_manager.limits.moves_to_go = 0;
        book_line_plies = BOOK_PLY_LIMIT;
        testing::internal::CaptureStdout();
        const Move m = think(pos);
        const std::string out = testing::internal::GetCapturedStdout();
        pos.ply = 0;
        const std::string played = coord(m);
        if (c.expected[0] == '!') EXPECT_NE(played, c.expected + 1) << c.fen << "\n" << out;
        else EXPECT_EQ(played, c.expected) << c.fen << "\n" << out;
        EXPECT_EQ(game_result, InProgress) << "no claim for a mate in losers\n" << out;
    }
}

// The alpha-beta search in losers (analysis, and a style that hands it the
// move): the one legal capture is compulsory, and a root move that mates
// scores as a win for the side giving it.
TEST_F(TableProofSearch, LosersRootSearchCapturesAndMates) {
    Position& pos = game_position();
    struct Case {
        const char* fen;
        const char* expected;
    };
    const Case cases[] = {
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "e4d5"},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", "d8h4"},
    };
    for (const Case& c : cases) {
        set_up(Losers, c.fen);
        pos.ply = 0;
        time_manager.start_clock();
        time_manager.set_budget(1 << 30);
        SearchContext sc;
        sc.iteration_depth = 3;
        testing::internal::CaptureStdout();
        const Move m = root_search(pos, sc, -MATE, MATE, 3);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(coord(m), c.expected) << c.fen;
        EXPECT_EQ(game_result, InProgress);
    }
}

// The strong style's leaves in the losing games: a side that must capture
// cannot stand pat, so the compulsory captures are played out before the
// evaluation (which scores a bare king in losers as won) has its say.
TEST_F(TableProofSearch, LeavesPlayOutCompulsoryCapturesAndKnowTheBareKing) {
    struct Case {
        int variant;
        const char* fen;
        int low, high;  // the side to move's score lies within
    };
    const int won = MATE_FOUND;
    const Case cases[] = {
        // Rxa2 is compulsory and leaves Black without pieces: White has lost.
        {Suicide, "8/8/8/8/8/8/p7/R7 w - - 0 1", -MATE, -won},
        // Rxa8 Kxa8 are compulsory and leave White without pieces: won.
        {Suicide, "rk6/8/8/8/8/8/8/R7 w - - 0 1", won, MATE},
        // Nothing to take: the evaluation alone (the strong style's fitted
        // weights: the rook's 14 moves against the pawn's 2 at 10 each, a
        // rook for White at -33, a pawn for Black at -61, White to move 61).
        {Suicide, "8/3p4/8/8/8/8/8/R7 w - - 0 1", 209, 209},
        // Losers: Black's bare king has won, whoever is to move.
        {Losers, "4k3/8/8/8/8/8/8/R3K3 b - - 0 1", 20000, won - 1},
        {Losers, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", -won + 1, -20000},
    };
    for (const Case& c : cases) {
        set_up(c.variant, c.fen);
        time_manager.start_clock();
        time_manager.set_budget(1 << 30);
        SearchContext sc;
        const int score = losing_quiesce(game_position(), sc, -MATE, MATE, style().losing.capture_search_plies);
        EXPECT_GE(score, c.low) << c.fen;
        EXPECT_LE(score, c.high) << c.fen;
    }
}

// A clock a millisecond later at every reading: time follows the work
// done, so what a search gets through in its budget does not depend on how
// busy the machine is.
long work_clock_readings = 0;
ClockReading work_clock() {
    ++work_clock_readings;
    return {work_clock_readings / 1000, work_clock_readings % 1000};
}

struct WorkClock {
    WorkClock() {
        work_clock_readings = 0;
        set_clock_source(work_clock);
    }
    ~WorkClock() { set_clock_source(nullptr); }
};

TEST_F(TableProofSearch, ThinkNeverPlaysAMoveProvenToLose) {
    Position& pos = game_position();
    // About half of White's moves lose (the rook given to the king early).
    set_up(Suicide, "8/8/8/4k3/8/8/P6R/8 w - - 0 1");
    // The node budget, not the clock, ends the proof search.
    dfpn_node_budget = 300000;
    const WorkClock clock;
    std::string out;
    const Move m = think_one_second(pos, out);
    ASSERT_EQ(dfpn_last_run.verdict, DfpnVerdict::Unknown) << out;
    EXPECT_GT(dfpn_last_run.losing_count, 0) << out;
    EXPECT_LT(dfpn_last_run.losing_count, dfpn_last_run.root_moves) << out;
    EXPECT_FALSE(dfpn_move_loses(m)) << coord(m) << "\n" << out;
    EXPECT_NE(out.find("losing moves: "), std::string::npos) << out;
}

TEST_F(TableProofSearch, MatedInLosersTheEngineConcedes) {
    // After 1. f3 e5 2. g4 Qh4: White is mated and has lost.
    set_up(Losers, "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    const std::string out = prove_output();
    EXPECT_EQ(dfpn_last_run.verdict, DfpnVerdict::Lost) << out;
    EXPECT_EQ(game_result, BlackMates);
}

}  // namespace
