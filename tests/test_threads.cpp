// The strong style's parallel search: searches on four threads that start
// and stop again and again over positions of every variant (the test script
// also runs these under ThreadSanitizer), the classic style's single
// thread, and the command that sets the thread count.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "diag/search_signature.h"
#include "board/legal.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/record.h"
#include "board/state.h"
#include "frontend/commands.h"
#include "frontend/loop.h"
#include "play/think.h"
#include "search/hash.h"
#include "search/rootsearch.h"
#include "search/style.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "tests/engine_setup.h"

namespace {

// The threads the process has now, as the kernel counts them.
int process_threads() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int n = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Threads: %d", &n) == 1) break;
    std::fclose(f);
    return n;
}

// The thread count once it has fallen to expected (within a second): a
// joined thread may still be counted for a moment while the system takes it
// down, but a thread that still runs is counted all along.
int settled_threads(int expected) {
    int n = process_threads();
    for (int i = 0; i < 100 && n > expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = process_threads();
    }
    return n;
}

// The count of the threads that stay, right after a search: the lowest
// count, once it has held for a tenth of a second (the helpers just joined
// may still be counted for a moment, and a count taken then would be too
// high for every later comparison).
int lasting_threads() {
    int n = process_threads();
    for (int i = 0, steady = 0; i < 100 && steady < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int m = process_threads();
        steady = m < n ? 0 : steady + 1;
        if (m < n) n = m;
    }
    return n;
}

bool is_legal_here(Position& pos, const Move& m) {
    MoveList moves;
    generate_moves(pos, moves);
    const int n = pos.gen_count;
    for (int i = 0; i < n; ++i)
        if (same_move(moves[i], m)) return is_legal_move(pos, moves, i);
    return false;
}

class Threads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Position& pos = game_position();
        prepare_engine_tables(pos);
    }

    void SetUp() override {
        xboard_mode = 0;
        post_mode = 0;
        analyze_mode = 0;
        background_search = 0;
        fast_mode = 0;
        time_manager.limits.moves_to_go = 0;
        time_manager.limits.increment_ms = 0;
        time_manager.set_surplus(0);
        select_style(StyleName::Strong);
        set_requested_threads(4);
    }

};

// Each position is searched by the clock (the helpers stopped in the middle
// of an iteration) and to a fixed depth (stopped when the own thread has
// finished), twice each: every search starts its helpers and ends them,
// and the move it answers is legal.
TEST_F(Threads, FourThreadsStartAndStopAgainOnEveryPosition) {
    Position& pos = game_position();
    if (machine_cores() < 4) GTEST_SKIP() << "fewer than four processors";
    testing::internal::CaptureStdout();
    // A sanitizer starts a thread of its own with the first thread the
    // process makes: the count is taken after a first search.
    signature::search_position(pos, signature::positions[0], signature::Depths{2, 2, 2});
    const int before = lasting_threads();
    for (const signature::BenchPosition& p : signature::positions) {
        for (int round = 0; round < 2; ++round) {
            signature::set_up(pos, p);
            const uint32_t key = pos.hash_key;
            time_manager.limits.move_time = 4;
            const Move m = think(pos);
            pos.ply = 0;
            EXPECT_EQ(pos.hash_key, key) << p.fen;
            if (game_result == InProgress) {
                EXPECT_TRUE(is_legal_here(pos, m)) << p.fen;
            }
            EXPECT_EQ(settled_threads(before), before) << p.fen;

            EXPECT_GT(signature::search_position(pos, p, signature::Depths{4, 3, 4}), 0) << p.fen;
            EXPECT_EQ(pos.hash_key, key) << p.fen;
            EXPECT_EQ(settled_threads(before), before) << p.fen;
        }
    }
    testing::internal::GetCapturedStdout();
}

// Only the engine's own thread steers the clock: a helper's root search
// whose first move fails low leaves the move's budget as it was, where the
// same fail low in the own thread's search lifts it to the plan's fail-low
// limit.
TEST_F(Threads, OnlyTheOwnThreadsRootFailLowExtendsTheBudget) {
    Position& pos = game_position();
    if (machine_cores() < 2) GTEST_SKIP() << "one processor";
    const TimePlan plan{10000, 25000, 50000};
    for (const int helper : {1, 0}) {
        signature::set_up(pos, signature::positions[1]);
        clear_hash_tables();
        time_manager.set_plan(plan);
        time_manager.start_clock();
        // A search with helpers that deepen only to depth 1: while it runs,
        // a helper's search of depth 4 is not told to stop.
        HelperThreads helpers(pos, 1);
        const auto context = std::make_unique<SearchContext>();
        SearchContext& c = *context;
        c.helper = helper;
        c.iteration_depth = 4;
        // A window far above the position's score: the first move fails low.
        testing::internal::CaptureStdout();
        root_search(pos, c, 2000, 2001, c.iteration_depth);
        testing::internal::GetCapturedStdout();
        pos.ply = 0;
        ASSERT_FALSE(c.abort_search) << helper;
        EXPECT_LT(c.root_best_score, 2000) << helper;
        EXPECT_EQ(time_manager.budget(), helper ? plan.stop : plan.fail_low) << "helper " << helper;
    }
}

// The helpers keep the deepest iteration one of them finished: its move is
// legal at the root, its index is the move's in the root's list and its line
// starts with it; a search with helpers starts with none kept. (An
// iteration is kept only when its window held; the position is one whose
// sixth iteration holds it under the tuned weights.)
TEST_F(Threads, HelpersKeepTheirDeepestFinishedIteration) {
    Position& pos = game_position();
    if (machine_cores() < 2) GTEST_SKIP() << "one processor";
    set_requested_threads(2);
    signature::set_up(pos, signature::positions[2]);
    clear_hash_tables();
    {
        HelperThreads helpers(pos, 6);
        for (int i = 0; i < 500 && deepest_finished_iteration() < 6; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const HelperIteration h = deepest_helper_iteration();
    ASSERT_EQ(h.depth, 6);
    MoveList moves;
    generate_moves(pos, moves);
    ASSERT_GE(h.move_index, 0);
    ASSERT_LT(h.move_index, pos.gen_count);
    EXPECT_TRUE(same_move(moves[h.move_index], h.move));
    EXPECT_TRUE(is_legal_here(pos, h.move));
    ASSERT_GE(h.line_length, 2);
    EXPECT_TRUE(same_move(h.line[1], h.move));
    EXPECT_LT(h.score, MATE_FOUND);
    EXPECT_GT(h.score, -MATE_FOUND);
    { HelperThreads none(pos, 0); }
    EXPECT_EQ(deepest_helper_iteration().depth, 0);
}

// The classic style searches on one thread whatever was asked for: its
// search is the same to the node.
TEST_F(Threads, ClassicStyleKeepsOneThread) {
    Position& pos = game_position();
    select_style(StyleName::Classic);
    const signature::Depths depths{6, 5, 5};
    long nodes[2];
    testing::internal::CaptureStdout();
    for (int i = 0; i < 2; ++i) {
        set_requested_threads(i == 0 ? 1 : 4);
        nodes[i] = signature::search_position(pos, signature::positions[2], depths);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nodes[0], nodes[1]);
}

// "cores N" sets the strong style's threads, within 1 and the machine's
// processors; the classic style does not know the command.
TEST_F(Threads, CoresCommandSetsTheThreadsOfTheStrongStyle) {
    xboard_mode = 1;
    set_requested_threads(1);
    run_command("cores 2");
    EXPECT_EQ(requested_threads(), machine_cores() >= 2 ? 2 : 1);
    run_command("cores 0");
    run_command("cores many");
    EXPECT_EQ(requested_threads(), machine_cores() >= 2 ? 2 : 1);
    run_command("cores 100000");
    EXPECT_EQ(requested_threads(), machine_cores());
    select_style(StyleName::Classic);
    run_command("cores 1");
    EXPECT_EQ(requested_threads(), machine_cores());
    xboard_mode = 0;
}

}  // namespace
