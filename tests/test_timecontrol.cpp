// Time budgets, the clock commands and the aspiration windows of one
// iteration.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "board/position.h"
#include "board/state.h"
#include "frontend/clock.h"
#include "play/think.h"
#include "search/rootsearch.h"
#include "search/style.h"
#include "search/timecontrol.h"

namespace {

struct Clocks {
    int variant;
    int xboard;
    long moves;
    long minutes;
    long seconds;
    long inc;
    long engine;
    long opponent;
    int surplus;
};

void set_clocks(const Clocks& c) {
    variant = c.variant;
    time_manager.limits.opponent_clock_known = c.xboard != 0;
    time_manager.limits.moves_to_go = c.moves;
    time_manager.limits.base_time = (c.minutes * 60 + c.seconds) * 100;
    time_manager.limits.increment_ms = c.inc * 1000;
    time_manager.limits.engine_time = c.engine;
    time_manager.limits.opponent_time = c.opponent;
    time_manager.set_surplus(c.surplus);
}

// Each test starts from a fresh engine (tests/main.cpp): its clocks too.
class TimeControl : public ::testing::Test {};

TEST_F(TimeControl, BudgetFollowsLevelClocksAndVariant) {
    struct Case {
        const char* what;
        Clocks clocks;
        int expected;
    };
    const Case cases[] = {
        {"game in 5, even clocks", {Normal, 0, 0, 5, 0, 0, 30000, 30000, 0}, 1500},
        {"behind by a quarter in protocol mode", {Normal, 1, 0, 5, 0, 0, 30000, 40000, 0}, 750},
        {"behind by an eighth", {Normal, 1, 0, 5, 0, 0, 35000, 40000, 0}, 35000 / 30},
        {"behind by six percent", {Normal, 1, 0, 5, 0, 0, 37600, 40000, 0}, 37600 / 25},
        {"behind but not in protocol mode", {Normal, 0, 0, 5, 0, 0, 30000, 40000, 0}, 1500},
        {"ahead by a quarter", {Normal, 1, 0, 5, 0, 0, 40000, 30000, 0}, 4000},
        {"ahead by an eighth", {Normal, 1, 0, 5, 0, 0, 40000, 35000, 0}, 40000 / 15},
        {"losers plays faster", {Losers, 0, 0, 5, 0, 0, 30000, 30000, 0}, 3000},
        {"suicide plays faster", {Suicide, 1, 0, 5, 0, 0, 30000, 30000, 0}, 3000},
        // A long game with most of the base left: the opponent is not looked at.
        {"long game, clock fresh", {Normal, 1, 0, 10, 0, 0, 60000, 90000, 0}, 3000},
        {"long game, base mostly used", {Normal, 1, 0, 10, 0, 0, 40000, 60000, 0}, 1000},
        {"increment with room", {Normal, 0, 0, 2, 0, 12, 12000, 12000, 0}, 600 + 1200},
        {"increment, two thirds only", {Normal, 0, 0, 2, 0, 3, 800, 800, 0}, 40 + 200},
        {"increment, none left to add", {Normal, 0, 0, 2, 0, 12, 900, 900, 0}, 45},
        {"40 moves in 5 minutes", {Normal, 0, 40, 5, 0, 0, 30000, 30000, 0}, 650},
        {"40 in 5 with a surplus", {Normal, 0, 40, 5, 0, 0, 30000, 30000, 300}, 850},
        // Under two seconds a move the reserve is half the share, not a
        // second that would leave nothing to think with.
        {"40 in 0:30", {Normal, 0, 40, 0, 30, 0, 3000, 3000, 0}, 37},
        {"40 in 0:20", {Normal, 0, 40, 0, 20, 0, 2000, 2000, 0}, 25},
        {"40 in 1:20, two seconds a move", {Normal, 0, 40, 1, 20, 0, 8000, 8000, 0}, 100},
        {"bughouse halves without increment", {Bughouse, 0, 0, 5, 0, 0, 30000, 30000, 0}, 750},
        {"bughouse, 2 s increment, 6.5 s left", {Bughouse, 0, 0, 5, 0, 2, 650, 650, 0}, 120},
        {"bughouse, increment, plenty left", {Bughouse, 0, 0, 5, 0, 2, 1000, 1000, 0}, 200},
        {"bughouse, increment, almost flagged", {Bughouse, 0, 0, 5, 0, 2, 199, 199, 0}, 5},
        {"bughouse, increment, 2 s left", {Bughouse, 0, 0, 5, 0, 3, 250, 250, 0}, 60},
        {"bughouse, increment, 9.5 s left", {Bughouse, 0, 0, 5, 0, 3, 950, 950, 0}, 270},
    };
    for (const Case& c : cases) {
        set_clocks(c.clocks);
        EXPECT_EQ(time_manager.allocate(), c.expected) << c.what;
    }
}

TEST_F(TimeControl, NoRuleSpendsMoreThanAThirdOfTheClockAfterTheReserve) {
    // Each rule alone would spend most of the clock or more than all of it:
    // the period share ignores the clock, so do the bughouse increment steps,
    // and the surplus or the increment can outgrow what is left.
    struct Case {
        const char* what;
        Clocks clocks;
        int expected;
    };
    const Case cases[] = {
        {"40 in 5, 3 s left", {Normal, 1, 40, 5, 0, 0, 300, 300, 0}, (300 - 50) / 3},
        {"40 in 5, big surplus", {Normal, 1, 40, 5, 0, 0, 3000, 3000, 90000}, (3000 - 50) / 3},
        {"bughouse 2 12, 10 s left", {Bughouse, 1, 0, 2, 0, 12, 1000, 1000, 0}, (1000 - 50) / 3},
        {"increment larger than the clock", {Normal, 1, 0, 2, 0, 12, 1700, 1700, 0}, (1700 - 50) / 3},
        // A nearly empty clock keeps a quarter of itself in reserve.
        {"40 in 5, 1.2 s left", {Normal, 1, 40, 5, 0, 0, 120, 120, 0}, (120 - 30) / 3},
        {"clock run out", {Normal, 1, 40, 5, 0, 0, 0, 0, 0}, 1},
        {"clock negative", {Normal, 1, 0, 5, 0, 3, -500, 100, 0}, 1},
    };
    for (const Case& c : cases) {
        set_clocks(c.clocks);
        EXPECT_EQ(time_manager.allocate(), c.expected) << c.what;
    }
}

TEST_F(TimeControl, MoveOverheadIsTakenOffEveryBudget) {
    // Milliseconds, taken off in whole centiseconds rounded up; the budget
    // stays at least 1.
    struct Case {
        const char* what;
        Clocks clocks;
        int overhead_ms;
        int expected;
    };
    const Case cases[] = {
        {"game in 5, 300 ms", {Normal, 1, 0, 5, 0, 0, 30000, 30000, 0}, 300, 1500 - 30},
        {"game in 5, 15 ms", {Normal, 1, 0, 5, 0, 0, 30000, 30000, 0}, 15, 1500 - 2},
        {"capped by the clock", {Normal, 1, 40, 5, 0, 0, 300, 300, 0}, 300, (300 - 50) / 3 - 30},
        {"more than the budget", {Normal, 1, 40, 5, 0, 0, 300, 300, 0}, 5000, 1},
    };
    for (const Case& c : cases) {
        set_clocks(c.clocks);
        time_manager.move_overhead_ms = c.overhead_ms;
        EXPECT_EQ(time_manager.allocate(), c.expected) << c.what;
    }
}

TEST_F(TimeControl, HugeIncrementIsClampedAndTheSurplusSaturates) {
    level_command("level 40 5 1000000000");
    EXPECT_EQ(time_manager.limits.increment_ms, 86400000);
    level_command("level 40 5 -7");
    EXPECT_EQ(time_manager.limits.increment_ms, 0);
    time_manager.set_surplus(0);
    for (int i = 0; i < 100; ++i) time_manager.add_surplus(2000000000LL);
    EXPECT_EQ(time_manager.surplus(), 100000000);
    for (int i = 0; i < 100; ++i) time_manager.add_surplus(-2000000000LL);
    EXPECT_EQ(time_manager.surplus(), -100000000);
}

TEST_F(TimeControl, FixedTimeKeepsAReserveForTheInterface) {
    EXPECT_EQ(fixed_time_budget(200), 180);
    EXPECT_EQ(fixed_time_budget(50), 40);
    EXPECT_EQ(fixed_time_budget(5), -5);
    EXPECT_EQ(fixed_time_budget(6000), 5900);
    EXPECT_EQ(fixed_time_budget(-300), -300);
}

TEST_F(TimeControl, SurplusIsSpentTwoThirdsAtATime) {
    set_clocks({Normal, 0, 40, 5, 0, 0, 30000, 30000, 301});
    EXPECT_EQ(time_manager.allocate(), 650 + 200);  // 650 + 200.67, truncated
    EXPECT_EQ(time_manager.surplus(), 100);           // 301 - 200.67, truncated
    set_clocks({Normal, 0, 40, 5, 0, 0, 30000, 30000, -90});
    EXPECT_EQ(time_manager.allocate(), 590);
    EXPECT_EQ(time_manager.surplus(), -30);
}

TEST_F(TimeControl, UnusedBudgetAndIncrementCarryOverToTheNextMove) {
    set_clocks({Normal, 0, 40, 5, 0, 2, 30000, 30000, 10});
    time_manager.carry_surplus(150, 200);  // 50 unused, 200 of increment
    EXPECT_EQ(time_manager.surplus(), 10 + 50 + 200);
    time_manager.carry_surplus(400, 200);  // an overrun is paid back
    EXPECT_EQ(time_manager.surplus(), 260 - 200 + 200);
    // The next budget spends two thirds of what was carried.
    set_clocks({Normal, 0, 40, 5, 0, 0, 30000, 30000, 0});
    time_manager.carry_surplus(100, 400);
    EXPECT_EQ(time_manager.allocate(), 650 + 200);
    EXPECT_EQ(time_manager.surplus(), 100);
}

TEST_F(TimeControl, DeeperIterationsStartOnlyWithinTwoThirdsOfTheBudget) {
    EXPECT_TRUE(iteration_may_start(3, 200, 300));
    EXPECT_FALSE(iteration_may_start(3, 201, 300));
    EXPECT_FALSE(iteration_may_start(9, 250, 300));
    // The first two iterations always run.
    EXPECT_TRUE(iteration_may_start(2, 5000, 300));
    EXPECT_TRUE(iteration_may_start(1, 5000, 300));
}

TEST_F(TimeControl, FastModeCapsTheOwnBudget) {
    EXPECT_EQ(fast_mode_budget(1500), 70);
    EXPECT_EQ(fast_mode_budget(71), 70);
    EXPECT_EQ(fast_mode_budget(70), 70);
    EXPECT_EQ(fast_mode_budget(40), 40);
}

TEST_F(TimeControl, AbsurdClocksDoNotOverflowTheBudget) {
    set_clocks({Normal, 1, 0, 5, 0, 0, 1000000000L, 1, 0});
    EXPECT_GT(time_manager.allocate(), 0);
    set_clocks({Normal, 0, 1, 1000000000L, 0, 0, 1000000000L, 1, 0});
    EXPECT_EQ(time_manager.allocate(), (1000000000 - 50) / 3);
}

TEST_F(TimeControl, ElapsedTimeCombinesSecondsAndMilliseconds) {
    EXPECT_EQ(centiseconds_between({5, 900}, {6, 100}), 20);
    EXPECT_EQ(centiseconds_between({5, 100}, {5, 999}), 89);
    EXPECT_EQ(centiseconds_between({5, 0}, {7, 5}), 200);
    EXPECT_EQ(centiseconds_between({5, 995}, {6, 0}), 100 - 99);
}

TEST_F(TimeControl, LevelReadsBothFormsAndSetsBothClocks) {
    time_manager.set_surplus(77);
    time_manager.limits.move_time = 500;
    level_command("level 40 5 0");
    EXPECT_EQ(current_level().moves, 40);
    EXPECT_EQ(current_level().minutes, 5);
    EXPECT_EQ(current_level().seconds, 0);
    EXPECT_EQ(time_manager.limits.engine_time, 30000);
    EXPECT_EQ(time_manager.limits.opponent_time, 30000);
    EXPECT_EQ(time_manager.limits.move_time, 0);
    EXPECT_EQ(time_manager.surplus(), 0);

    level_command("level 0 2 12");
    EXPECT_EQ(current_level().moves, 0);
    EXPECT_EQ(time_manager.limits.increment_ms, 12000);
    EXPECT_EQ(time_manager.limits.engine_time, 12000);
    EXPECT_EQ(time_manager.limits.opponent_time, 12000);

    level_command("level 0 0:30 1");
    EXPECT_EQ(current_level().minutes, 0);
    EXPECT_EQ(current_level().seconds, 30);
    EXPECT_EQ(time_manager.limits.increment_ms, 1000);
    EXPECT_EQ(time_manager.limits.engine_time, 3000);

    // The plain form always clears the seconds.
    level_command("level 40 1 0");
    EXPECT_EQ(current_level().seconds, 0);
    EXPECT_EQ(time_manager.limits.engine_time, 6000);
}

TEST_F(TimeControl, UnreadableValuesStayUnchanged) {
    level_command("level 30 4 3");
    level_command("level 20 x 9");  // only the first number reads
    EXPECT_EQ(current_level().moves, 20);
    EXPECT_EQ(current_level().minutes, 4);
    EXPECT_EQ(time_manager.limits.increment_ms, 3000);
    EXPECT_EQ(time_manager.limits.engine_time, 24000);

    level_command("level 0 5: 2");  // the seconds after ':' may follow blanks
    EXPECT_EQ(current_level().seconds, 2);
    level_command("level 1 2 :3 4");  // ':' must follow the minutes directly
    EXPECT_EQ(current_level().moves, 1);
    EXPECT_EQ(current_level().minutes, 2);
    EXPECT_EQ(current_level().seconds, 2);
    EXPECT_EQ(time_manager.limits.increment_ms, 3000);

    time_manager.limits.engine_time = 1234;
    time_manager.limits.opponent_time = 4321;
    time_command("time");
    time_command("time abc");
    otim_command("otim");
    EXPECT_EQ(time_manager.limits.engine_time, 1234);
    EXPECT_EQ(time_manager.limits.opponent_time, 4321);
    time_command("time -50");
    otim_command("otim 99999");
    EXPECT_EQ(time_manager.limits.engine_time, -50);
    EXPECT_EQ(time_manager.limits.opponent_time, 99999);
}

TEST_F(TimeControl, ArgumentsAreNotReadPastTheEndOfTheLine) {
    // What follows the terminating zero is left over from a longer line.
    char line[32] = "time 777";
    line[4] = '\0';
    time_manager.limits.engine_time = 5;
    time_command(line);
    EXPECT_EQ(time_manager.limits.engine_time, 5);
    char st_line[16] = "st 9";
    st_line[2] = '\0';
    time_manager.limits.move_time = 0;
    st_command(st_line);
    EXPECT_EQ(time_manager.limits.move_time, 0);
}

TEST_F(TimeControl, StSetsWholeSecondsAndLevelClearsIt) {
    st_command("st 5");
    EXPECT_EQ(time_manager.limits.move_time, 500);
    st_command("stop");  // any word starting st; no number: nothing changes
    EXPECT_EQ(time_manager.limits.move_time, 500);
    st_command("st 99999999999999999999");
    EXPECT_EQ(time_manager.limits.move_time, 86400 * 100);
    level_command("level 40 5 0");
    EXPECT_EQ(time_manager.limits.move_time, 0);
}

// Runs one iteration's passes against a table of scores the root passes
// return, and records the windows asked for.
struct AspirationRun {
    std::vector<std::pair<int, int>> windows;
    int fail;
};

AspirationRun run_aspiration(int last, int variant_code, std::vector<int> scores,
                             int aborted_pass = -1) {
    Aspiration a;
    aspiration_start(a, last, variant_code);
    AspirationRun run;
    size_t pass = 0;
    for (;;) {
        run.windows.push_back({a.alpha, a.beta});
        const int score = pass < scores.size() ? scores[pass] : 0;
        const int aborted = static_cast<int>(pass) == aborted_pass;
        ++pass;
        if (!aspiration_next(a, score, aborted)) break;
    }
    run.fail = a.fail;
    return run;
}

using Windows = std::vector<std::pair<int, int>>;

TEST(AspirationWindows, InsideTheFirstWindowNeedsOnePass) {
    AspirationRun run = run_aspiration(0, Normal, {10});
    EXPECT_EQ(run.windows, (Windows{{-50, 50}}));
    EXPECT_EQ(run.fail, 0);
    run = run_aspiration(20, Crazyhouse, {100});
    EXPECT_EQ(run.windows, (Windows{{-80, 120}}));
}

TEST(AspirationWindows, FailLowReSearchesBelowTheScore) {
    // The re-search settles below its upper edge: accepted.
    AspirationRun run = run_aspiration(20, Normal, {-30, -40});
    EXPECT_EQ(run.windows, (Windows{{-30, 70}, {-380, -29}}));
    EXPECT_EQ(run.fail, 0);
    // It comes back above the first score: a full-width pass decides.
    run = run_aspiration(20, Normal, {-30, -29, 5});
    EXPECT_EQ(run.windows, (Windows{{-30, 70}, {-380, -29}, {-1000000, 1000000}}));
    EXPECT_EQ(run.fail, 0);
    // It fails low again: down to a mate for the opponent.
    run = run_aspiration(20, Normal, {-30, -380, -600});
    EXPECT_EQ(run.windows, (Windows{{-30, 70}, {-380, -29}, {-1000001, -379}}));
    EXPECT_EQ(run.fail, 0);
    // Other variants use 100 and 600.
    run = run_aspiration(0, Suicide, {-100, -150});
    EXPECT_EQ(run.windows, (Windows{{-100, 100}, {-700, -99}}));
}

TEST(AspirationWindows, FailHighReSearchesAboveTheScore) {
    AspirationRun run = run_aspiration(0, Normal, {80, 120});
    EXPECT_EQ(run.windows, (Windows{{-50, 50}, {79, 430}}));
    EXPECT_EQ(run.fail, 0);
    run = run_aspiration(0, Normal, {80, 430, 999998});
    EXPECT_EQ(run.windows, (Windows{{-50, 50}, {79, 430}, {429, 1000001}}));
    EXPECT_EQ(run.fail, 0);
    // The re-search falls below the first score: the iteration is not trusted.
    run = run_aspiration(0, Normal, {80, 79});
    EXPECT_EQ(run.windows, (Windows{{-50, 50}, {79, 430}}));
    EXPECT_EQ(run.fail, 1);
}

TEST(AspirationWindows, AnAbortEndsTheSequence) {
    AspirationRun run = run_aspiration(0, Normal, {-50}, 0);
    EXPECT_EQ(run.windows.size(), 1u);
    EXPECT_EQ(run.fail, 1);
    run = run_aspiration(0, Normal, {60}, 0);
    EXPECT_EQ(run.windows.size(), 1u);
    EXPECT_EQ(run.fail, 0);
    // An aborted fail-low re-search leaves the fail standing.
    run = run_aspiration(0, Normal, {-60, -70}, 1);
    EXPECT_EQ(run.windows.size(), 2u);
    EXPECT_EQ(run.fail, 1);
}

}  // namespace

namespace {

// The strong style in the losing games: the alpha-beta search that follows
// the proof search plans on what the target has left, and its stops, the
// normal one and the one after a fail low, stay where they were (counted
// from the move's start, not from the end of the proof search).
TEST_F(TimeControl, AfterTheProofShareTheStopsStayWhereTheyWere) {
    select_style(StyleName::Strong);
    set_clocks({Losers, 1, 0, 1, 0, 1, 6000, 6000, 0});
    time_manager.limits.moves_to_go = 0;
    time_manager.start_clock();
    time_manager.plan_search(false, false);
    const int stop = time_manager.budget();
    time_manager.give_proof_share(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const int used = time_manager.budget_elapsed();
    time_manager.after_proof_share();
    EXPECT_LE(time_manager.budget(), stop - used);
    EXPECT_GE(time_manager.budget(), stop - used - 2);
    const int before_fail_low = time_manager.budget();
    time_manager.extend_on_fail_low();
    EXPECT_GT(time_manager.budget(), before_fail_low);
    EXPECT_LE(time_manager.budget(), 2 * stop - used + 2);
    select_style(StyleName::Classic);
}

}  // namespace
