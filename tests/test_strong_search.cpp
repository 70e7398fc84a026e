// The strong style's own pieces: the static exchange evaluation its ordering
// and capture search use, and its time rules (a fixed move time used almost
// whole, the clock plan's limits).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/position.h"
#include "board/state.h"
#include "frontend/loop.h"
#include "board/movegen.h"
#include "search/context.h"
#include "search/ordering.h"
#include "search/exchange.h"
#include "search/style.h"
#include "search/timecontrol.h"
#include "tests/board_helpers.h"

namespace {

using board_test::generated_move;
using board_test::set_up;

TEST(StaticExchange, CountsRecapturesXRaysAndDrops) {
    Position pos = game_position();
    const struct {
        int variant;
        const char* fen;
        const char* white_hand;
        const char* move;
        int expected;
    } cases[] = {
        {Normal, "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "", "e4d5", 100},           // free pawn
        {Normal, "4k3/8/4p3/3p4/8/2N5/8/4K3 w - - 0 1", "", "c3d5", 100 - 310},   // knight for pawn
        {Normal, "3rk3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "", "d1d5", 100 - 500},     // rook for pawn
        {Normal, "3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "", "d2d5", 100},         // the rook behind
        {Normal, "3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "", "d2d5", 100 - 500}, // black doubled too
        {Normal, "4k3/8/8/b7/8/8/3p4/4K3 w - - 0 1", "", "e1d2", 100 - 20000},     // king into a defence
        {Normal, "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "", "e4d5", 900},           // pawn takes queen
        {Crazyhouse, "4k3/8/4p3/8/8/8/8/4K3 w - - 0 1", "N", "N@d5", -210},        // drop en prise
        {Crazyhouse, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "N", "N@d5", 0},             // safe drop
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        set_up(pos, c.variant, c.fen, c.white_hand, "");
        const Move m = generated_move(pos, c.move);
        ASSERT_FALSE(is_null_move(m));
        EXPECT_EQ(static_exchange(pos, m), c.expected);
        EXPECT_EQ(exchange_at_least(pos, m, 0), c.expected >= 0);
        // The exchange leaves the board as it found it.
        EXPECT_EQ(board_test::generated_move(pos, c.move).to, m.to);
    }
}

// The search defers the exchanges of captures until their turn; the picker
// must still give exactly the order the fully worked-out scores give, in
// positions full of captures that lose (queen and rook takes defended pawns)
// and with a table move.
TEST(StrongOrdering, DeferredExchangesPickInTheOrderOfSettledScores) {
    select_style(StyleName::Strong);
    Position pos = game_position();
    const auto ctx = std::make_unique<SearchContext>();
    const struct {
        int variant;
        const char* fen;
    } cases[] = {
        {Normal, "r1bqk2r/ppp2ppp/2np1n2/2b1p1Q1/2B1P3/2NP1N2/PPP2PPP/R1B1K2R w KQkq - 0 7"},
        {Normal, "3rk3/1p1r1p2/p1n1p1p1/3p4/1Q1P1N2/2R1P1P1/PP3P1P/3R2K1 w - - 0 1"},
        {Normal, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
        {Crazyhouse, "r1bqk2r/ppp2ppp/2np1n2/2b1p1Q1/2B1P3/2NP1N2/PPP2PPP/R1B1K2R w KQkq - 0 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        set_up(pos, c.variant, c.fen, c.variant == Crazyhouse ? "NP" : "", "");
        MoveList moves;
        generate_moves(pos, moves);
        const int count = pos.gen_count;
        for (const int table_move : {-1, count / 2}) {
            int eager[MAX_MOVES];
            int lazy[MAX_MOVES];
            order_moves(pos, *ctx, moves, eager, count, table_move);
            DeferredExchanges deferred;
            order_moves(pos, *ctx, moves, lazy, count, table_move, &deferred);
            MovePicker picker(lazy, count, pos, moves, deferred);
            int losing = 0;
            for (int k = 0;; ++k) {
                const int expected = pick_next_move(eager, count);
                ASSERT_EQ(picker.next(), expected) << "pick " << k;
                if (expected < 0) break;
                if (moves[expected].captured != Empty && !exchange_at_least(pos, moves[expected], 0)) ++losing;
            }
            EXPECT_GT(losing, 0);
        }
    }
    select_style(StyleName::Classic);
}

TEST(StrongTime, FixedMoveTimeKeepsASmallReserve) {
    select_style(StyleName::Strong);
    EXPECT_EQ(strong_fixed_budget(300), 291);   // st 3: 2.91 s of 3
    EXPECT_EQ(strong_fixed_budget(100), 95);    // at least 0.05 s kept
    EXPECT_EQ(strong_fixed_budget(6000), 5950); // at most 0.5 s kept
    EXPECT_EQ(strong_fixed_budget(3), 1);
    select_style(StyleName::Classic);
}

TEST(StrongTime, ClockPlanStaysWithinAThirdOfTheClock) {
    variant = Normal;
    const struct {
        long clock;
        long inc;
        int target;
    } cases[] = {
        {6000, 1, 198 + 220}, // 1 min + 1 s: a thirtieth of the clock and 2.2 increments
        {900, 1, 28 + 90},    // 9 s + 1 s: most of the increment below ten of them
        {1200, 0, 38},        // 12 s sudden death
        {300, 1, 8},          // increment not added when the clock holds less than four of them
        {40, 1, 1},           // nearly flagged: the limits shrink with the clock
    };
    for (const auto& c : cases) {
        TimeManager tm;
        tm.limits.moves_to_go = 0;
        tm.limits.engine_time = c.clock;
        tm.limits.increment_ms = c.inc * 1000;
        const TimePlan p = tm.plan_move_time();
        SCOPED_TRACE(c.clock);
        EXPECT_EQ(p.target, c.target);
        EXPECT_LE(p.target, p.stop);
        EXPECT_LE(p.stop, p.fail_low);
        EXPECT_LE(p.fail_low, static_cast<int>(c.clock) / 3 + 1);
    }
}

// Crazyhouse games are decided early, and most moves of suicide and losers
// are forced or proven and played at once: the strong style aims at a
// fifteenth of the clock in crazyhouse and a twentieth in the losing games,
// the other variants and the classic record at a thirtieth.
TEST(StrongTime, ClockPlanSpendsMoreWhereMovesAreFew) {
    const struct {
        StyleName style;
        int var;
        int target;
    } cases[] = {
        {StyleName::Strong, Crazyhouse, 396 + 220},
        {StyleName::Strong, Suicide, 297 + 220},
        {StyleName::Strong, Losers, 297 + 220},
        {StyleName::Strong, Normal, 198 + 220},
        {StyleName::Classic, Crazyhouse, 198 + 220},
        {StyleName::Classic, Suicide, 198 + 220},
    };
    for (const auto& c : cases) {
        select_style(c.style);
        variant = c.var;
        TimeManager tm;
        tm.limits.moves_to_go = 0;
        tm.limits.engine_time = 6000;
        tm.limits.increment_ms = 1000;
        EXPECT_EQ(tm.plan_move_time().target, c.target) << c.var;
    }
    select_style(StyleName::Classic);
    variant = Normal;
}

TEST(StrongTime, IterationsStartByTheTargetAndTheMovesStability) {
    select_style(StyleName::Strong);
    TimeManager tm;
    tm.set_plan({100, 250, 500});
    const struct {
        int depth;
        int elapsed;
        int stable;
        bool changed;
        bool starts;
    } cases[] = {
        {2, 900, 0, false, true},   // the first two iterations always run
        {8, 59, 1, false, true},    // within 60 % of the target
        {8, 60, 1, false, false},
        {8, 89, 0, true, true},     // a move that just changed: 90 %
        {8, 39, 3, false, true},    // kept three times: 40 %
        {8, 40, 3, false, false},
        {8, 24, 6, false, true},    // kept six times: 25 %
        {8, 25, 6, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tm.iteration_may_start_at(c.depth, c.elapsed, c.stable, c.changed), c.starts)
            << c.depth << " " << c.elapsed << " " << c.stable << " " << c.changed;
    // Without a clock plan (a fixed time per move) every iteration may start
    // while time remains.
    tm.set_budget(250);
    EXPECT_TRUE(tm.iteration_may_start_at(12, 249, 9, false));
    EXPECT_FALSE(tm.iteration_may_start_at(12, 250, 9, false));
    // A fail low at the root lifts the stop to the plan's fail-low limit.
    tm.set_plan({100, 250, 500});
    tm.extend_on_fail_low();
    EXPECT_EQ(tm.budget(), 500);
    select_style(StyleName::Classic);
}

}  // namespace
