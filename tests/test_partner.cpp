// The bughouse partner: what each tell changes, the mate warnings after the
// engine's move (and that trying pieces leaves the position exact), and the
// sit decision.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "board/state.h"
#include "board_helpers.h"
#include "frontend/commands.h"
#include "frontend/loop.h"
#include "partner/partnerplay.h"
#include "partner/ptell.h"
#include "play/think.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "tests/engine_setup.h"

using namespace board_test;

namespace {

using Values = std::array<int, PIECE_CODES>;

Values current_values() {
    Values v{};
    for (int p = 0; p < PIECE_CODES; ++p) v[p] = hand_value[p];
    return v;
}

// Defaults with some entries replaced.
Values defaults_with(std::initializer_list<std::pair<int, int>> changes) {
    Values v = hand_value_default;
    for (auto [piece, value] : changes) v[piece] = value;
    return v;
}

std::string tell_output(const char* text) {
    testing::internal::CaptureStdout();
    interpret_ptell(text);
    return testing::internal::GetCapturedStdout();
}

class Partner : public testing::Test {
protected:
    // Each test starts from a fresh engine (tests/main.cpp).
    void SetUp() override {
        Position& pos = game_position();
        set_up(pos, Bughouse, "4k3/8/8/8/8/8/8/4K3 w - -");
        engine_side = 1;  // white
    }
};

}  // namespace

TEST_F(Partner, WishesSetTheHandValuesOfTheRightColour) {
    struct Case {
        int side;  // engine_side
        const char* tell;
        Values expected;
    };
    const Case cases[] = {
        {1, "+++n", defaults_with({{WhiteKnight, 50210}})},
        {1, "--q", defaults_with({{BlackQueen, -750}})},
        {0, "+r", defaults_with({{BlackRook, -350}, {BlackQueen, -550}})},
        {0, "---p", defaults_with({{WhitePawn, 50100}, {WhiteQueen, 50450}, {WhiteBishop, 50230}})},
        // queen contains an n; the later q sets the queen again (same level).
        {1, "++queen", defaults_with({{WhiteKnight, 510}, {WhiteQueen, 750}})},
        // d after b: the bishop and queen end at the diagonal's values (same).
        {1, "+bd", defaults_with({{WhiteBishop, 330}, {WhiteQueen, 550}, {WhitePawn, 200}})},
        {1, "-h", defaults_with({{BlackRook, -350}, {BlackQueen, -550}})},
        // "trade" names r and d: only the knight keeps its trade bonus.
        {1, "+trades", defaults_with({{WhiteKnight, 260}})},
        {0, "-trade", defaults_with({{WhiteKnight, 260}})},
        // No piece letter: the trade adjustments, nothing reset.
        {1, "+ !", defaults_with({{WhitePawn, 125}, {WhiteKnight, 260}, {WhiteBishop, 280},
                                 {WhiteRook, 300}, {WhiteQueen, 550}})},
        {0, "- !", defaults_with({{WhitePawn, 120}, {WhiteKnight, 260}, {WhiteBishop, 280},
                                 {WhiteRook, 300}, {WhiteQueen, 550}})},
    };
    for (const Case& c : cases) {
        reset_partner_state();
        engine_side = c.side;
        tell_output(c.tell);
        EXPECT_EQ(current_values(), c.expected) << c.tell << " side " << c.side;
    }
    // Trade wishes add up; piece wishes start from the default each time.
    reset_partner_state();
    engine_side = 1;
    tell_output("+ !");
    tell_output("+ !");
    EXPECT_EQ(hand_value[WhiteRook], 350);
    tell_output("+r");
    tell_output("+r");
    EXPECT_EQ(hand_value[WhiteRook], 350);
}

TEST_F(Partner, RevertTellsRestoreTheDefaultsUnlessTheyAskForATell) {
    for (const char* tell : {"x", "=", "n doesn't mate me anymore", "x ptell me"}) {
        tell_output("+++q");
        const std::string out = tell_output(tell);
        if (std::string(tell) == "x ptell me") {
            EXPECT_EQ(out, "tellics ptell Sorry, but I don't understand that command.\n");
            EXPECT_EQ(hand_value[WhiteQueen], 50450);
        } else {
            EXPECT_EQ(out, "tellics ptell Ok, reverting to STANDARD piece values!\n") << tell;
            EXPECT_EQ(current_values(), hand_value_default) << tell;
        }
    }
}

TEST_F(Partner, ModeTellsSetAndClearTheFlags) {
    struct Case {
        const char* tell;
        int sit, fast, dead, waits;
    };
    // Each starts from sit_mode set, everything else clear.
    const Case cases[] = {
        {"sit", 1, 0, 0, 0},
        {"go", 0, 0, 0, 0},
        {"move now", 0, 0, 0, 0},
        {"fast", 0, 1, 0, 0},
        {"time!", 0, 1, 0, 0},
        {"slow", 0, 0, 0, 0},
        {"dead", 0, 1, 1, 0},
        {"i'll have to sit...(dead)", 0, 1, 1, 0},
        {"i'll have to sit...(piece)", 0, 1, 0, 1},
        {"i'll have to sit...(lose piece that mates you)", 0, 1, 0, 1},
        {"ok, i'm moving.", 1, 0, 0, 0},
        {"sorry, but i don't understand that command.", 1, 0, 0, 0},
        {"hello", 1, 0, 0, 0},
        {"", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        reset_partner_state();
        sit_mode = 1;
        tell_output(c.tell);
        EXPECT_EQ(sit_mode, c.sit) << c.tell;
        EXPECT_EQ(fast_mode, c.fast) << c.tell;
        EXPECT_EQ(partner_dead, c.dead) << c.tell;
        EXPECT_EQ(partner_waits_piece, c.waits) << c.tell;
    }
    // slow clears fast mode too.
    fast_mode = 1;
    tell_output("slow");
    EXPECT_EQ(fast_mode, 0);
}

// Two copies of the engine as a team: what one tells its partner (its replies
// and its mate announcement, lower-cased as the loop passes them on) draws no
// "don't understand" from the other; a tell that only starts like one does.
TEST_F(Partner, AnotherCopysRepliesAndMateAnnouncementDrawNoReply) {
    const std::string sorry = "tellics ptell Sorry, but I don't understand that command.\n";
    const struct {
        const char* tell;
        std::string reply;
    } cases[] = {
        {"mate in 3, give him no more pieces.", ""},
        {"mate in 12, give him no more pieces.", ""},
        {"ok, reverting to standard piece values!", ""},
        {"sorry, but i don't understand that command.", ""},
        {"mate", sorry},
        {"mate me", sorry},
        {"matein 3", sorry},
    };
    for (const auto& c : cases) {
        reset_partner_state();
        EXPECT_EQ(tell_output(c.tell), c.reply) << c.tell;
        EXPECT_EQ(current_values(), hand_value_default) << c.tell;
        EXPECT_EQ(sit_mode + fast_mode + partner_dead + partner_waits_piece, 0) << c.tell;
    }
}

TEST_F(Partner, OutsideBughouseOnlyHelpAndSorryAreAnswered) {
    variant = Crazyhouse;
    EXPECT_EQ(tell_output("sit"), "tellics ptell Sorry, but I'm not playing a bughouse game.\n");
    EXPECT_EQ(sit_mode, 0);
    EXPECT_EQ(tell_output("+++n"), "tellics ptell Sorry, but I'm not playing a bughouse game.\n");
    EXPECT_EQ(current_values(), hand_value_default);
    EXPECT_EQ(tell_output("sorry"), "");
    EXPECT_NE(tell_output("help").find("Commands that I understand"), std::string::npos);
}

TEST_F(Partner, HandleIsCutToItsFieldAndAFirstPartnerIsKept) {
    const std::string long_name(300, 'a');
    testing::internal::CaptureStdout();
    partner_command(("partner " + long_name).c_str());
    partner_command("partner other");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(has_partner, 1);
    EXPECT_EQ(std::string(partner_name), std::string(PARTNER_NAME_SIZE - 1, 'a'));
    // One greeting only: the second partner is ignored.
    EXPECT_EQ(out.find("Hello!"), out.rfind("Hello!"));
    testing::internal::CaptureStdout();
    partner_command("partner");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tellics set f5 crazyhouse\n");
    EXPECT_EQ(has_partner, 0);
    EXPECT_EQ(partner_name[0], 0);
    // A blank with no handle after it names nobody.
    testing::internal::CaptureStdout();
    partner_command("partner   ");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tellics set f5 crazyhouse\n");
    EXPECT_EQ(has_partner, 0);
}

namespace {

// Position facts that trying pieces in the hand must leave as they were.
struct Snapshot {
    uint32_t hash, hold;
    int material, white_total, black_total, side;
    std::array<std::array<int, 16>, 2> hands;
    bool operator==(const Snapshot& o) const {
        return hash == o.hash && hold == o.hold && material == o.material && white_total == o.white_total &&
               black_total == o.black_total && side == o.side && hands == o.hands;
    }
};

Snapshot snapshot(Position& pos) {
    Snapshot s{pos.hash_key,
               pos.hold_key,
               pos.material,
               pos.white_hand_value,
               pos.black_hand_value,
               pos.white_to_move,
               {}};
    for (int h = 0; h < 2; ++h)
        for (int p = 0; p < 16; ++p) s.hands[h][p] = pos.holdings[h][p];
    return s;
}

std::string reevaluate_output(Position& pos) {
    testing::internal::CaptureStdout();
    partner_reevaluate(pos);
    return testing::internal::GetCapturedStdout();
}

// Engine white, black to move. The white king on h1 is boxed in by its own
// rook and pawns: a black knight dropped on f2 mates.
const char* SMOTHERED = "k7/8/8/8/8/8/6PP/6RK b - -";
// The same king with an escape square: nothing mates.
const char* FREE = "k7/8/8/8/8/8/6PP/5R1K b - -";

}  // namespace

TEST_F(Partner, ReevaluationTellsEachChangeOnce) {
    Position& pos = game_position();
    set_up(pos, Bughouse, SMOTHERED);
    const Snapshot before = snapshot(pos);
    EXPECT_EQ(reevaluate_output(pos), "tellics ptell ---n\n");
    EXPECT_EQ(snapshot(pos), before);
    EXPECT_EQ(piece_mates_me[1], 1);
    EXPECT_EQ(reevaluate_output(pos), "");

    set_up(pos, Bughouse, FREE);
    EXPECT_EQ(reevaluate_output(pos), "tellics ptell n doesn't mate me anymore\n");
    EXPECT_EQ(reevaluate_output(pos), "");
}

TEST_F(Partner, AKindTheOpponentHoldsIsNotTried) {
    Position& pos = game_position();
    set_up(pos, Bughouse, SMOTHERED);
    reevaluate_output(pos);
    set_up(pos, Bughouse, SMOTHERED, "", "n");
    const Snapshot before = snapshot(pos);
    // The knight in hand mates with whatever piece is added beside it.
    EXPECT_EQ(reevaluate_output(pos),
              "tellics ptell n doesn't mate me anymore\ntellics ptell ---p\ntellics ptell ---b\n"
              "tellics ptell ---r\ntellics ptell ---q\n");
    EXPECT_EQ(snapshot(pos), before);
}

TEST_F(Partner, AReleaseLetsAWaitingPartnerGoOnce) {
    Position& pos = game_position();
    set_up(pos, Bughouse, SMOTHERED);
    reevaluate_output(pos);
    partner_waits_piece = 1;
    fast_mode = 1;
    set_up(pos, Bughouse, FREE);
    EXPECT_EQ(reevaluate_output(pos), "tellics ptell n doesn't mate me anymore\ntellics ptell go\n");
    EXPECT_EQ(partner_waits_piece, 0);
    EXPECT_EQ(fast_mode, 0);
    set_up(pos, Bughouse, SMOTHERED);
    reevaluate_output(pos);
    set_up(pos, Bughouse, FREE);
    EXPECT_EQ(reevaluate_output(pos), "tellics ptell n doesn't mate me anymore\n");
}

TEST_F(Partner, SitDecisionByScore) {
    struct Case {
        int score, dead;
        int sits;
        const char* output;
    };
    const Case cases[] = {
        {-999997, 0, 1, "tellics ptell I'll have to sit...(dead)\n"},
        {-999997, 1, 1, "tellics kibitz Both players dead...resigning...\ntellics resign\n"},
        {-999996, 0, 0, ""},
        {-1000000, 0, 1, ""},
        {-50000, 0, 1, "tellics ptell I'll have to sit...(lose piece that mates you)\n"},
        {-50000, 1, 0, ""},
        {-40000, 0, 0, ""},
        {-60000, 0, 0, ""},
        {-300, 0, 0, ""},
    };
    for (const Case& c : cases) {
        reset_partner_state();
        reset_partner_reevaluation();
        partner_dead = c.dead;
        testing::internal::CaptureStdout();
        const int sits = decide_sit(c.score);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.score;
        EXPECT_EQ(sits, c.sits) << c.score;
        EXPECT_EQ(sit_mode, c.sits) << c.score;
    }
}

// The partner's hurry: the own move's budget is capped, a fixed time per
// move is not.
TEST(FastMode, CapsTheOwnMoveBudgetButNotAFixedTime) {
    Position& pos = game_position();
    prepare_engine_tables(pos);
    set_up(pos, Bughouse, "k7/8/8/8/8/8/P7/7K w - -");
    reset_partner_state();
    book_line_plies = BOOK_PLY_LIMIT;
    time_manager.limits.moves_to_go = 0;
    time_manager.limits.increment_ms = 1000;
    time_manager.limits.engine_time = time_manager.limits.opponent_time = 6000;
    iteration_limit = 2;
    struct Case {
        int fast, fixed, budget;
    };
    const Case cases[] = {{0, 0, 100}, {1, 0, 70}, {1, 500, fixed_time_budget(500)}};
    for (const Case& c : cases) {
        fast_mode = c.fast;
        time_manager.limits.move_time = c.fixed;
        testing::internal::CaptureStdout();
        think(pos);
        testing::internal::GetCapturedStdout();
        pos.ply = 0;
        EXPECT_EQ(time_manager.budget(), c.budget) << c.fast << " " << c.fixed;
    }
    fast_mode = 0;
    time_manager.limits.move_time = 0;
    iteration_limit = MAX_ITERATION;
    time_manager.limits.increment_ms = 0;
    variant = Normal;
}

// A new game forgets the wishes, the sitting and hurrying and what mated,
// but keeps the partner.
TEST(PartnerNewGame, NewResetsThePartnerStateButKeepsThePartner) {
    Position& pos = game_position();
    prepare_engine_tables(pos);
    set_up(pos, Bughouse, "k7/8/8/8/8/8/6PP/6RK b - -");
    engine_side = 1;
    testing::internal::CaptureStdout();
    partner_command("partner bob");
    interpret_ptell("+++n");
    interpret_ptell("sit");
    interpret_ptell("i'll have to sit...(dead)");
    interpret_ptell("i'll have to sit...(piece)");
    sit_mode = 1;
    partner_reevaluate(pos);
    run_command("new");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(current_values(), hand_value_default);
    EXPECT_EQ(sit_mode + fast_mode + partner_dead + partner_waits_piece, 0);
    for (int m : piece_mates_me) EXPECT_EQ(m, 0);
    EXPECT_EQ(has_partner, 1);
    EXPECT_STREQ(partner_name, "bob");
    testing::internal::CaptureStdout();
    partner_command("partner");
    testing::internal::GetCapturedStdout();
}

// A line waiting on standard input ends a background search (a sitting
// engine's) even while the partner asked to hurry; the own move in hurry
// mode goes on.
TEST(FastMode, WaitingInputStillEndsABackgroundSearch) {
    const int saved_stdin = dup(0);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(write(pipe_ends[1], "ping 1\n", 7), 7);
    dup2(pipe_ends[0], 0);
    clearerr(stdin);
    xboard_mode = 1;
    fast_mode = 1;
    variant = Normal;
    time_manager.set_budget(999999);
    time_manager.start_clock();
    background_search = 1;
    EXPECT_EQ(search_must_stop(), 1);
    background_search = 0;
    EXPECT_EQ(search_must_stop(), 0);
    fast_mode = 0;
    EXPECT_EQ(search_must_stop(), 1);
    for (int c = std::getc(stdin); c != '\n' && c != EOF; c = std::getc(stdin)) {
    }
    dup2(saved_stdin, 0);
    close(saved_stdin);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    clearerr(stdin);
    xboard_mode = 0;
}

namespace {

long long test_clock_ms = 0;
ClockReading read_test_clock() { return {static_cast<long>(test_clock_ms / 1000), static_cast<long>(test_clock_ms % 1000)}; }

}  // namespace

// The sit's clock: the last report less the time since, and the reserve a
// sit keeps back by why it sits (the increment and the opponent's clock).
TEST_F(Partner, ASitKeepsAReserveOnTheClockSinceItsReport) {
    test_clock_ms = 1000000;
    set_clock_source(read_test_clock);
    Limits& l = time_manager.limits;
    l.increment_ms = 1000;
    l.opponent_time = 3000;
    l.opponent_clock_known = true;
    EXPECT_EQ(sit_time_left(SitReason::Dead), -1);  // no report yet
    l.engine_time = 1000;
    time_manager.clock_reported();
    test_clock_ms += 3000;
    EXPECT_EQ(time_manager.own_clock_now(), 700);
    struct Case {
        SitReason reason;
        long opponent_time, increment_ms, reserve;
    };
    const Case cases[] = {
        {SitReason::Dead, 3000, 1000, SIT_MOVE_RESERVE},
        {SitReason::Piece, 3000, 1000, 1000},   // five seconds and five increments
        {SitReason::Requested, 3000, 0, 500},   // five seconds
        {SitReason::Piece, 300, 1000, 300},     // no more than the opponent has
        {SitReason::Piece, 100, 1000, SIT_MOVE_RESERVE},
    };
    for (const Case& c : cases) {
        l.opponent_time = c.opponent_time;
        l.increment_ms = c.increment_ms;
        EXPECT_EQ(sit_reserve(c.reason), c.reserve) << c.opponent_time << " " << c.increment_ms;
        EXPECT_EQ(sit_time_left(c.reason), 700 > c.reserve ? 700 - c.reserve : 0);
    }
    // The budgets read the clock as it stands only after a wait on the turn.
    time_manager.count_waited_time();
    EXPECT_EQ(l.engine_time, 1000);
    time_manager.waiting_on_turn();
    time_manager.count_waited_time();
    EXPECT_EQ(l.engine_time, 700);
    EXPECT_EQ(time_manager.own_clock_now(), 700);
    // With less than the reserve left, a forced loss does not sit.
    test_clock_ms += 5600;
    testing::internal::CaptureStdout();
    EXPECT_EQ(decide_sit(-999997), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(sit_mode, 0);
    set_clock_source(nullptr);
}

// After a sit on its turn (ended here by the partner's go), the engine's
// search plans with the clock as it stands, not with the one last reported.
TEST_F(Partner, TheMoveAfterASitPlansWithTheClockLeft) {
    Position& pos = game_position();
    prepare_engine_tables(pos);
    set_up(pos, Bughouse, "k7/8/8/8/8/8/P6P/7K w - -");
    book_line_plies = BOOK_PLY_LIMIT;
    force_mode = 0;
    iteration_limit = 2;
    test_clock_ms = 1000000;
    set_clock_source(read_test_clock);
    Limits& l = time_manager.limits;
    l.moves_to_go = 0;
    l.increment_ms = 1000;
    l.engine_time = 3000;
    time_manager.clock_reported();
    testing::internal::CaptureStdout();
    interpret_ptell("sit");
    time_manager.waiting_on_turn();
    test_clock_ms += 28000;
    interpret_ptell("go");
    run_engine_turn();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(l.engine_time, 200);
    // Two seconds left with a second a move: a fifth of a second (a whole
    // second with the clock reported).
    EXPECT_EQ(time_manager.budget(), 20);
    set_clock_source(nullptr);
    iteration_limit = MAX_ITERATION;
}

// A sit decided again in the same turn (a piece came and did not help) is
// not told again; after the engine's move the next one is.
TEST_F(Partner, ASitIsToldOncePerTurn) {
    std::string told;
    for (int turn = 0; turn < 2; ++turn) {
        for (int decision = 0; decision < 2; ++decision) {
            testing::internal::CaptureStdout();
            EXPECT_EQ(decide_sit(-999997), 1);
            told += testing::internal::GetCapturedStdout();
        }
        sit_turn_over();
    }
    EXPECT_EQ(told, "tellics ptell I'll have to sit...(dead)\ntellics ptell I'll have to sit...(dead)\n");
}
