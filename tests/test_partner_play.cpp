// The engine binary in a bughouse game through the protocol: sitting while
// still answering, the partner's go, the mate warnings after its own moves,
// and what a lost position makes it tell or do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine_process.h"

namespace {

constexpr double WAIT = 60.0;

// White to move has one generated move, h1g2, played without a search.
const char* ONE_MOVE = "k7/8/8/8/8/5n1n/5P1P/6BK w - - 0 1";
// White can move only its bishop and its a-pawn (the knight and the g-pawn
// are pinned, the h-pawn blocked); after any such move a knight dropped on f2
// would smother the king on h1, and no piece could stalemate White.
const char* SMOTHER_AHEAD = "k7/8/8/3b4/8/7r/P5PP/1B2r1NK w - - 0 1";
// Nothing the opponent could drop mates this king.
const char* OPEN_KING = "k7/8/8/8/8/P7/8/7K w - - 0 1";
// Kg1 is forced and Rb1 mates: lost in three plies.
const char* LADDER = "k7/8/8/8/8/1r6/r7/7K w - - 0 1";

// The engine binary in the style given.
class PartnerPlayIn : public ::testing::Test {
protected:
    explicit PartnerPlayIn(const char* style) : engine{TORVA_BINARY, EngineStart{"", false, {"--style", style}}} {}

    void SetUp() override {
        ASSERT_TRUE(engine.started());
        engine.send("xboard");
        engine.send("protover 2");
        ASSERT_GE(engine.wait_for([](const std::string& l) { return l.find("done=1") != std::string::npos; },
                                  WAIT), 0);
        for (const char* line : {"new", "variant bughouse", "easy", "post", "force", "st 1"}) engine.send(line);
    }

    void TearDown() override {
        EXPECT_EQ(engine.stderr_text().find("runtime error"), std::string::npos) << engine.stderr_text();
    }

    // The engine plays white from this position.
    void play_white_from(const char* fen) {
        engine.send("force");
        engine.send(std::string("setboard ") + fen);
        engine.send("go");
    }

    // Pings and returns the lines printed since line index from up to the
    // answer.
    std::vector<std::string> lines_until_pong(int n, size_t from) {
        engine.send("ping " + std::to_string(n));
        const int at = engine.wait_for_line("pong " + std::to_string(n), WAIT);
        EXPECT_GE(at, 0);
        if (at < 0 || static_cast<size_t>(at) < from) return {};
        return std::vector<std::string>(engine.lines().begin() + static_cast<long>(from),
                                        engine.lines().begin() + at);
    }
    std::vector<std::string> lines_until_pong(int n) { return lines_until_pong(n, engine.lines().size()); }

    // The engine plays white from this position; returns what it printed
    // up to its move and the tells after it.
    std::vector<std::string> engine_move_from(const char* fen, int ping) {
        const size_t from = engine.lines().size();
        play_white_from(fen);
        EXPECT_GE(engine.wait_for_prefix("move ", WAIT), 0);
        return lines_until_pong(ping, from);
    }

    int count(const std::string& line) const {
        return static_cast<int>(std::count(engine.lines().begin(), engine.lines().end(), line));
    }

    static bool has_move_line(const std::vector<std::string>& lines) {
        return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("move ", 0) == 0; });
    }

    static bool contains_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
        return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
    }

    EngineProcess engine;
};

class PartnerPlay : public PartnerPlayIn {
protected:
    PartnerPlay() : PartnerPlayIn("classic") {}
};

}  // namespace

TEST_F(PartnerPlay, ASittingEngineAnswersButMovesOnlyAfterGo) {
    engine.send("ptell sit");
    play_white_from(ONE_MOVE);
    const auto before = lines_until_pong(1);
    EXPECT_FALSE(has_move_line(before));
    EXPECT_EQ(count("tellics ptell Ok, I sit next move. Tell me when to go."), 1);
    EXPECT_FALSE(has_move_line(lines_until_pong(2)));
    engine.send("ptell go");
    EXPECT_GE(engine.wait_for_line("tellics ptell Ok, I'm moving.", WAIT), 0);
    EXPECT_GE(engine.wait_for_line("move h1g2", WAIT), 0);
}

TEST_F(PartnerPlay, WarnsOnceWhenAPieceWouldMateAndOnceWhenItNoLongerDoes) {
    auto printed = engine_move_from(SMOTHER_AHEAD, 1);
    ASSERT_GE(printed.size(), 2u);
    EXPECT_EQ(printed.back(), "tellics ptell ---n");
    EXPECT_EQ(printed[printed.size() - 2].rfind("move ", 0), 0u);
    // The partner sits so as not to lose a piece that would mate this engine.
    engine.send("ptell i'll have to sit...(lose piece that mates you)");
    printed = engine_move_from(SMOTHER_AHEAD, 2);
    EXPECT_EQ(printed.back().rfind("move ", 0), 0u);
    EXPECT_EQ(count("tellics ptell ---n"), 1);
    printed = engine_move_from(OPEN_KING, 3);
    EXPECT_TRUE(contains_in_order(printed, {"tellics ptell n doesn't mate me anymore", "tellics ptell go"}));
    engine_move_from(OPEN_KING, 4);
    EXPECT_EQ(count("tellics ptell ---n"), 1);
    EXPECT_EQ(count("tellics ptell n doesn't mate me anymore"), 1);
    EXPECT_EQ(count("tellics ptell go"), 1);
}

TEST_F(PartnerPlay, AForcedLossSitsAndTellsThePartner) {
    play_white_from(LADDER);
    ASSERT_GE(engine.wait_for_line("tellics ptell I'll have to sit...(dead)", WAIT), 0);
    EXPECT_FALSE(has_move_line(lines_until_pong(1)));
    EXPECT_EQ(count("tellics resign"), 0);
}

TEST_F(PartnerPlay, AForcedLossResignsWhenThePartnerIsDeadToo) {
    engine.send("ptell i'll have to sit...(dead)");
    play_white_from(LADDER);
    ASSERT_GE(engine.wait_for_line("tellics kibitz Both players dead...resigning...", WAIT), 0);
    EXPECT_GE(engine.wait_for_line("tellics resign", WAIT), 0);
    EXPECT_FALSE(has_move_line(lines_until_pong(1)));
    EXPECT_EQ(count("tellics ptell I'll have to sit...(dead)"), 0);
}

TEST_F(PartnerPlay, OutsideBughouseNoWarningIsSent) {
    engine.send("variant crazyhouse");
    play_white_from(SMOTHER_AHEAD);
    ASSERT_GE(engine.wait_for_prefix("move ", WAIT), 0);
    lines_until_pong(1);
    EXPECT_EQ(count("tellics ptell ---n"), 0);
}

namespace {

// A sit on the clock, in both styles: the engine sits and tells why, and
// moves before its flag falls when nothing else ends the sit.
class SitOnTheClock : public PartnerPlayIn, public ::testing::WithParamInterface<const char*> {
protected:
    SitOnTheClock() : PartnerPlayIn(GetParam()) {}

    // The engine plays white from the position with this clock, thirty
    // seconds and a second a move.
    void play_white_on_clock(const char* fen, long centis) {
        engine.send("level 0 0:30 1");
        engine.send("otim 3000");
        engine.send("time " + std::to_string(centis));
        play_white_from(fen);
    }

    bool strong() const { return std::string(GetParam()) == "strong"; }
};

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// The engine sits, mated whatever it plays (telling its partner), or at its
// partner's request in a position with much to search; nothing ends the
// sit, and the engine moves before its flag falls, once its clock holds only
// the reserve: a second and a half when it is lost, ten seconds (five and
// five increments) when the game on its board goes on.
TEST_P(SitOnTheClock, ASitEndsBeforeTheFlag) {
    struct Case {
        const char* fen;
        const char* tell;  // to the engine before its turn, or nullptr
        long clock;
        double sat;        // seconds, at least, before the move
        const char* sit_tell;
    };
    const Case cases[] = {
        {LADDER, nullptr, 300, 1.2, "tellics ptell I'll have to sit...(dead)"},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1", "ptell sit", 1200, 1.7,
         "tellics ptell Ok, I sit next move. Tell me when to go."},
    };
    for (const Case& c : cases) {
        if (c.tell) engine.send(c.tell);
        const auto start = std::chrono::steady_clock::now();
        play_white_on_clock(c.fen, c.clock);
        ASSERT_GE(engine.wait_for_line(c.sit_tell, WAIT), 0) << c.fen;
        const int move = engine.wait_for_prefix("move ", WAIT);
        const double took = seconds_since(start);
        ASSERT_GE(move, 0) << c.fen;
        EXPECT_GT(took, c.sat) << c.fen;
        EXPECT_LT(took, c.clock / 100.0 - 0.5) << c.fen;
        EXPECT_EQ(count(c.sit_tell), 1) << c.fen;
    }
    EXPECT_EQ(count("move h1g1"), 1);
}

// The partner is lost too while the engine sits: the engine resigns (once),
// and without a server to end the game it still moves before its flag falls
// and answers after it.
TEST_P(SitOnTheClock, APartnerLostTooResignsAndTheSitStillEnds) {
    const auto start = std::chrono::steady_clock::now();
    play_white_on_clock(LADDER, 400);
    ASSERT_GE(engine.wait_for_line("tellics ptell I'll have to sit...(dead)", WAIT), 0);
    engine.send("ptell I'll have to sit...(dead)");
    ASSERT_GE(engine.wait_for_line("tellics resign", WAIT), 0);
    ASSERT_GE(engine.wait_for_line("move h1g1", WAIT), 0);
    EXPECT_LT(seconds_since(start), 3.5);
    lines_until_pong(1);
    EXPECT_EQ(count("tellics kibitz Both players dead...resigning..."), 1);
}

// A clock already at the reserve: no sit and no tell, the move at once.
TEST_P(SitOnTheClock, NoSitOnAClockAtTheReserve) {
    play_white_on_clock(LADDER, 140);
    ASSERT_GE(engine.wait_for_line("move h1g1", WAIT), 0);
    EXPECT_EQ(count("tellics ptell I'll have to sit...(dead)"), 0);
}

// A rook in the hand guards the back rank: the strong style searches again
// when it arrives and plays, telling nothing more; the classic style sits
// on (until its clock ends the sit, half a minute later).
TEST_P(SitOnTheClock, APieceInHandEndsTheStrongStylesSit) {
    play_white_on_clock(LADDER, 3000);
    ASSERT_GE(engine.wait_for_line("tellics ptell I'll have to sit...(dead)", WAIT), 0);
    const auto sent = std::chrono::steady_clock::now();
    engine.send("holding [R] []");
    if (strong()) {
        ASSERT_GE(engine.wait_for_prefix("move ", WAIT), 0);
        // Not the clock: that would end the sit only after 28 seconds.
        EXPECT_LT(seconds_since(sent), 15.0);
        EXPECT_EQ(count("tellics ptell I'll have to sit...(dead)"), 1);
    } else {
        EXPECT_FALSE(has_move_line(lines_until_pong(1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, SitOnTheClock, ::testing::Values("classic", "strong"));
