// The time rules as the engine's own move uses them: think and the UCI go
// run on a clock the test drives, on which time follows the work done (the
// nodes searched, or the clock's own readings for the proof-number search),
// so each search ends at the same moment on every machine. The bounds here
// follow from the rules themselves: a search whose budget is B ends after
// the first iteration that finishes past two thirds of B, or at the first
// node check past B.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "board/position.h"
#include "board/state.h"
#include "book/learn.h"
#include "frontend/console.h"
#include "frontend/loop.h"
#include "frontend/uci.h"
#include "frontend/ucisearch.h"
#include "play/think.h"
#include "proof/pnsearch.h"
#include "search/hash.h"
#include "search/rootsearch.h"
#include "search/search.h"
#include "search/style.h"
#include "search/timecontrol.h"
#include "tests/engine_setup.h"

namespace {

// A quiet middlegame with either side to move.
const char* const MIDDLEGAME_WHITE = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8";
const char* const MIDDLEGAME_BLACK = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1BN2/PP3PPP/R2QKB1R b KQ - 1 8";

struct TestClock {
    long nodes_per_cs = 100;   // 0: the nodes do not move the clock
    long cs_per_reading = 0;   // every reading moves it on by this
    long readings = 0;
    long ponderhit_at = -1;    // the moment "ponderhit" reaches the input, -1 none
    long ponderhit_sent = -1;  // when it was sent
    int input_fd = -1;         // the write end of the engine's standard input
};
TestClock test_clock;

long test_time_cs() {
    const long from_nodes = test_clock.nodes_per_cs ? own_context().stats.nodes / test_clock.nodes_per_cs : 0;
    return from_nodes + test_clock.readings * test_clock.cs_per_reading;
}

ClockReading read_test_clock() {
    test_clock.readings += 1;
    const long cs = test_time_cs();
    if (test_clock.ponderhit_at >= 0 && cs >= test_clock.ponderhit_at) {
        test_clock.ponderhit_at = -1;
        test_clock.ponderhit_sent = cs;
        const char line[] = "ponderhit\n";
        if (write(test_clock.input_fd, line, sizeof line - 1) != static_cast<ssize_t>(sizeof line - 1))
            ADD_FAILURE() << "ponderhit could not be sent";
    }
    return {cs / 100, (cs % 100) * 10};
}

class MoveClock : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Position& pos = game_position();
        prepare_engine_tables(pos);
    }

    void SetUp() override {
        test_clock = TestClock{};
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        saved_stdin_ = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
        std::clearerr(stdin);
        test_clock.input_fd = fds[1];
        set_clock_source(read_test_clock);
        for (int i = 0; i < 3; ++i) {
            saved_learn_[i] = learn_files[i];
            learn_files[i] = nullptr;  // learning would change the next search's tree
        }
        select_style(StyleName::Classic);  // the rules under test are classic's
        time_manager.move_overhead_ms = 0;
        root_lines = 1;
        xboard_mode = 0;
        post_mode = 0;
        analyze_mode = 0;
        background_search = 0;
        fast_mode = 0;
        game_result = InProgress;
        variant = Normal;
        set_piece_values(Normal);
        iteration_limit = MAX_ITERATION;
        time_manager.limits.move_time = 0;
        time_manager.limits.increment_ms = 0;
        time_manager.set_surplus(0);
        clear_hash_tables();
    }

    void TearDown() override {
        set_clock_source(nullptr);
        dup2(saved_stdin_, 0);
        close(saved_stdin_);
        close(test_clock.input_fd);
        std::clearerr(stdin);
        for (int i = 0; i < 3; ++i) learn_files[i] = saved_learn_[i];
    }

    static void set_position(const char* fen) {
        char error[200] = "";
        ASSERT_TRUE(set_uci_position((std::string("fen ") + fen).c_str(), error, sizeof error)) << error;
    }

    // think on the current position from empty tables (the capture search's
    // too); the clock when it ends.
    static long think_from_empty_tables() {
        Position& pos = game_position();
        testing::internal::CaptureStdout();
        alloc_hash_tables();
        think(pos);
        pos.ply = 0;
        testing::internal::GetCapturedStdout();
        return test_time_cs();
    }

    // A UCI go in UCI mode, as the loop runs it; the clock when it answers.
    static long uci_go(const std::string& line, std::string* output = nullptr) {
        use_uci_io();
        testing::internal::CaptureStdout();
        run_uci_command(line.c_str());
        const long end = test_time_cs();
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, text.find("bestmove ")) << text;
        if (output) *output = text;
        return end;
    }

    // The fixed move time whose budget (after the interface's reserve) is budget.
    static int move_time_for_budget(int budget) {
        int fixed = budget;
        while (fixed_time_budget(fixed) < budget) ++fixed;
        return fixed;
    }

    int saved_stdin_ = -1;
    FILE* saved_learn_[3] = {nullptr, nullptr, nullptr};
};

TEST_F(MoveClock, NoIterationStartsPastTwoThirdsOfTheBudget) {
    set_position(MIDDLEGAME_WHITE);
    time_manager.limits.use_clock = false;  // no time limit: depth alone
    // When each iteration ends, searched without a budget.
    long ends[MAX_ITERATION + 1] = {0};
    int depth = 0;
    for (int k = 1; k <= 12; ++k) {
        iteration_limit = k;
        ends[k] = think_from_empty_tables();
        // An iteration that costs more than a fifth of the whole search so far.
        if (k >= 3 && ends[k] >= 30 && ends[k - 1] * 5 < ends[k] * 4) {
            depth = k;
            break;
        }
    }
    ASSERT_GT(depth, 0) << "no iteration of the position suits the test";
    // A budget that iteration ends within, past two thirds of it: the rule
    // lets no further iteration start, so the search ends there, unstopped.
    const int budget = static_cast<int>(ends[depth] * 6 / 5);
    iteration_limit = MAX_ITERATION;
    time_manager.limits.use_clock = true;
    time_manager.limits.move_time = move_time_for_budget(budget);
    const long end = think_from_empty_tables();
    EXPECT_EQ(budget, time_manager.budget());
    EXPECT_EQ(ends[depth], end) << "the search went on past the iteration that ended at " << ends[depth];
    EXPECT_EQ(0, own_context().abort_search);
    EXPECT_EQ(depth, own_context().last_depth);
}

TEST_F(MoveClock, TheUnusedBudgetAndTheIncrementCarryOverToTheNextMove) {
    // Forty moves in a minute with a second's increment: a share of 1.5 s,
    // of which a move under 2 s keeps half in reserve.
    time_manager.limits.moves_to_go = 40;
    time_manager.limits.base_time = 6000;
    time_manager.limits.increment_ms = 1000;
    time_manager.limits.engine_time = time_manager.limits.opponent_time = 6000;
    time_manager.set_surplus(0);
    set_position(MIDDLEGAME_WHITE);
    const long used = think_from_empty_tables();
    ASSERT_EQ(75, time_manager.budget());
    const int surplus = static_cast<int>(75 - used + 100);
    EXPECT_EQ(surplus, time_manager.surplus());
    // The next move spends two thirds of it and keeps the rest.
    set_position(MIDDLEGAME_BLACK);
    think_from_empty_tables();
    EXPECT_EQ(static_cast<int>(75 + surplus * 2.0 / 3.0), time_manager.budget());
    // What it kept, and this move's own unused budget and increment.
    EXPECT_EQ(static_cast<int>(surplus - surplus * 2.0 / 3.0) + time_manager.budget() - test_time_cs() + 100,
              time_manager.surplus());
}

TEST_F(MoveClock, EachSideIsBudgetedFromItsOwnClock) {
    // The side to move has 6 s against 600 s: a budget of 0.15 s (a fortieth,
    // being far behind), where the other clock would give a minute.
    struct Case {
        const char* fen;
        const char* go;
    };
    const Case cases[] = {
        {MIDDLEGAME_WHITE, "go wtime 6000 btime 600000"},
        {MIDDLEGAME_BLACK, "go wtime 600000 btime 6000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        run_uci_command("ucinewgame");
        set_position(c.fen);
        // The stop comes at a node check past the budget: within a second.
        EXPECT_LE(uci_go(c.go), 100);
    }
}

TEST_F(MoveClock, TheIncrementOfTheSideToMoveIsSpent) {
    // 600 s each and an increment of 90 s: a twentieth of the clock (30 s)
    // plus the increment, so the search ends past two thirds of 120 s; with
    // the increment lost the budget is 30 s, and the search ends soon after.
    test_clock.nodes_per_cs = 10;
    struct Case {
        const char* fen;
        const char* go;
        bool increment;
    };
    const Case cases[] = {
        {MIDDLEGAME_BLACK, "go wtime 600000 btime 600000 winc 0 binc 90000", true},
        {MIDDLEGAME_WHITE, "go wtime 600000 btime 600000 winc 90000 binc 0", true},
        {MIDDLEGAME_BLACK, "go wtime 600000 btime 600000 winc 90000 binc 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        run_uci_command("ucinewgame");
        set_position(c.fen);
        const long end = uci_go(c.go);
        if (c.increment) {
            EXPECT_GT(end, 12000 * 2 / 3);
            EXPECT_LE(end, 2 * 12000);
        } else {
            EXPECT_LE(end, 2 * 3000);
        }
    }
}

TEST_F(MoveClock, AfterPonderhitTheBudgetCountsFromThePonderhit) {
    // 600 s each: a budget of 30 s, given at a ponderhit after 60 s of
    // pondering. Counted from the start of pondering it would be spent.
    test_clock.nodes_per_cs = 10;
    test_clock.ponderhit_at = 6000;
    run_uci_command("ucinewgame");
    set_position(MIDDLEGAME_WHITE);
    const long end = uci_go("go ponder wtime 600000 btime 600000");
    ASSERT_GE(test_clock.ponderhit_sent, 6000);
    EXPECT_GE(end, test_clock.ponderhit_sent + 3000 * 2 / 3);
    EXPECT_LE(end, test_clock.ponderhit_sent + 2 * 3000);
}

TEST_F(MoveClock, LosersProofSearchAfterPonderhitKeepsThePlainBudget) {
    // Losers, 20 s each: a tenth of the clock, 2 s. The proof-number search
    // reads the clock every few iterations; here each reading is 0.1 s.
    test_clock.nodes_per_cs = 0;
    test_clock.cs_per_reading = 10;
    run_uci_command("setoption name UCI_Variant value losers");
    run_uci_command("ucinewgame");
    set_position("rnbqkbnr/pppp1ppp/4p3/8/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    // The plain go, for comparison.
    std::string plain;
    long start = test_time_cs();
    const long plain_used = uci_go("go wtime 20000 btime 20000", &plain) - start;
    ASSERT_NE(std::string::npos, plain.find("P: ")) << "no proof-number search: " << plain;
    EXPECT_LE(plain_used, 2 * 200);

    run_uci_command("ucinewgame");
    set_position("rnbqkbnr/pppp1ppp/4p3/8/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    test_clock.ponderhit_at = test_time_cs() + 300;
    std::string pondered;
    const long end = uci_go("go ponder wtime 20000 btime 20000", &pondered);
    ASSERT_NE(std::string::npos, pondered.find("P: ")) << "no proof-number search: " << pondered;
    ASSERT_GE(test_clock.ponderhit_sent, 0);
    // Counted from the ponderhit, as long as the plain go (a few readings
    // apart), not until the clock's safety net at 19 s.
    EXPECT_LE(end - test_clock.ponderhit_sent, plain_used + 100);
}

}  // namespace
