// The engine binary driven through pipes as an xboard interface drives it:
// moves with their statistics, pondering that still answers, "?" and "."
// during searches, analysis, and the result lines of finished games.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/fen.h"
#include "board/position.h"
#include "engine_process.h"
#include "frontend/loop.h"

namespace {

// Generous: a sanitizer build on a busy machine is slow, and these waits
// only bound how long a failing test takes.
constexpr double WAIT = 60.0;

bool is_thinking_line(const std::string& line) {
    int depth;
    long score, centis, nodes;
    return std::sscanf(line.c_str(), "%d %ld %ld %ld", &depth, &score, &centis, &nodes) == 4;
}

int thinking_depth(const std::string& line) {
    int depth = 0;
    std::sscanf(line.c_str(), "%d", &depth);
    return depth;
}

long status_nodes(const std::string& line) {
    long centis = 0, nodes = -1;
    std::sscanf(line.c_str(), "stat01: %ld %ld", &centis, &nodes);
    return nodes;
}

class Protocol : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Position& pos = game_position();
        init_zobrist(pos);
    }

    void SetUp() override { ASSERT_TRUE(engine.started()); }

    void TearDown() override {
        EXPECT_EQ(engine.stderr_text().find("runtime error"), std::string::npos)
            << engine.stderr_text();
    }

    // Protocol mode as an interface sets it up.
    void start_xboard() {
        engine.send("xboard");
        engine.send("protover 2");
        ASSERT_GE(engine.wait_for([](const std::string& l) {
            return l.find("feature") == 0 && l.find("done=1") != std::string::npos;
        }, WAIT), 0);
        engine.send("new");
        engine.send("post");
    }

    // The move text of a "move ..." line, or empty.
    std::string wait_for_move() {
        int i = engine.wait_for_prefix("move ", WAIT);
        return i < 0 ? std::string() : engine.lines()[i].substr(5);
    }

    EngineProcess engine{TORVA_BINARY};
};

// Whether the coordinate word is a legal move after the given moves from the
// start position (checked with the engine's own rules, in this process).
bool legal_after(Position& pos, const std::vector<std::string>& moves, const std::string& word) {
    variant = Normal;
    set_piece_values(Normal);
    new_game_position(pos);
    compute_keys(pos);
    pos.ply = 0;
    for (const std::string& m : moves) {
        Move found;
        if (!match_input_move(pos, m.c_str(), &found)) return false;
        make_one_move(pos, found);
        pos.ply = 0;
    }
    Move found;
    return match_input_move(pos, word.c_str(), &found) == 1;
}

TEST_F(Protocol, AnswersTheOpponentsMoveWithStatisticsAndALegalMove) {
    Position& pos = game_position();
    start_xboard();
    engine.send("st 1");
    engine.send("e2e4");
    const int stats = engine.wait_for_prefix("Nodes: ", WAIT);
    ASSERT_GE(stats, 0);
    EXPECT_GE(engine.wait_for_prefix("NPS: ", WAIT), 0);
    EXPECT_GE(engine.wait_for_prefix("Hash : ", WAIT), 0);
    const std::string reply = wait_for_move();
    ASSERT_FALSE(reply.empty());
    EXPECT_TRUE(legal_after(pos, {"e2e4"}, reply)) << reply;
    // Thinking lines came before the move.
    bool thought = false;
    for (int i = 0; i < stats; ++i) thought = thought || is_thinking_line(engine.lines()[i]);
    EXPECT_TRUE(thought);
}

TEST_F(Protocol, PingIsAnsweredWhileTheEnginePonders) {
    start_xboard();
    engine.send("st 1");
    engine.send("d2d4");
    ASSERT_FALSE(wait_for_move().empty());
    // The ponder search prints its own thinking lines.
    ASSERT_GE(engine.wait_for(is_thinking_line, WAIT), 0);
    engine.send("ping 7");
    EXPECT_GE(engine.wait_for_line("pong 7", WAIT), 0);
    engine.send("ping 8");
    EXPECT_GE(engine.wait_for_line("pong 8", WAIT), 0);
}

TEST_F(Protocol, QuestionMarkMovesAtOnce) {
    Position& pos = game_position();
    start_xboard();
    engine.send("st 600");
    engine.send("go");
    ASSERT_GE(engine.wait_for(is_thinking_line, WAIT), 0);
    engine.send("?");
    const std::string m = wait_for_move();
    ASSERT_FALSE(m.empty());
    EXPECT_TRUE(legal_after(pos, {}, m)) << m;
}

TEST_F(Protocol, StatusLineDuringAnalysisAndExitLeavesIt) {
    start_xboard();
    engine.send("analyze");
    ASSERT_GE(engine.wait_for(is_thinking_line, WAIT), 0);
    engine.send(".");
    const int first = engine.wait_for_prefix("stat01: ", WAIT);
    ASSERT_GE(first, 0);
    const long nodes_then = status_nodes(engine.lines()[first]);
    // The analysis goes on: a later status shows more nodes.
    ASSERT_GE(engine.wait_for([](const std::string& l) { return is_thinking_line(l); }, WAIT), 0);
    engine.send(".");
    const int second = engine.wait_for_prefix("stat01: ", WAIT);
    ASSERT_GE(second, 0);
    EXPECT_GT(status_nodes(engine.lines()[second]), nodes_then);

    engine.send("exit");
    engine.send("ping 3");
    ASSERT_GE(engine.wait_for_line("pong 3", WAIT), 0);
    // No search runs any more: "." is an ordinary, silent command.
    engine.send(".");
    engine.send("ping 4");
    const int pong = engine.wait_for_line("pong 4", WAIT);
    ASSERT_GE(pong, 0);
    for (size_t i = 0; i < static_cast<size_t>(pong); ++i)
        if (engine.lines()[i] == "pong 3") {
            for (size_t j = i + 1; j < static_cast<size_t>(pong); ++j)
                EXPECT_TRUE(engine.lines()[j].rfind("stat01", 0) != 0 &&
                            !is_thinking_line(engine.lines()[j]))
                    << engine.lines()[j];
        }
}

TEST_F(Protocol, EndOfInputEndsAnAnalysis) {
    start_xboard();
    engine.send("analyze");
    ASSERT_GE(engine.wait_for(is_thinking_line, WAIT), 0);
    engine.close_input();
    EXPECT_EQ(engine.wait_exit(WAIT), 0);
}

TEST_F(Protocol, MatesEndTheGameWithTheirResultLines) {
    start_xboard();
    engine.send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    engine.send("go");
    EXPECT_EQ(wait_for_move(), "a1a8");
    EXPECT_GE(engine.wait_for_line("1-0 {White Mates}", WAIT), 0);

    engine.send("new");
    engine.send("setboard r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1");
    engine.send("go");
    EXPECT_EQ(wait_for_move(), "a8a1");
    EXPECT_GE(engine.wait_for_line("0-1 {Black Mates}", WAIT), 0);

    // Mated on its own turn: only the result line, and no move.
    engine.send("new");
    engine.send("setboard R6k/8/7K/8/8/8/8/8 b - - 0 1");
    const size_t before = engine.lines().size();
    engine.send("go");
    EXPECT_GE(engine.wait_for_line("1-0 {White Mates}", WAIT), 0);
    engine.send("ping 1");
    const int pong = engine.wait_for_line("pong 1", WAIT);
    ASSERT_GE(pong, 0);
    for (size_t i = before; i < static_cast<size_t>(pong); ++i)
        EXPECT_NE(engine.lines()[i].substr(0, 5), "move ") << engine.lines()[i];
}

TEST_F(Protocol, StalemateAndRepetitionAreDrawn) {
    start_xboard();
    engine.send("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    engine.send("go");
    EXPECT_GE(engine.wait_for_line("1/2-1/2 {Draw}", WAIT), 0);

    engine.send("new");
    engine.send("force");
    for (int round = 0; round < 2; ++round)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) engine.send(m);
    engine.send("go");
    EXPECT_GE(engine.wait_for_line("1/2-1/2 {3 fold repetition}", WAIT), 0);
}

// 101 plies of rook and king moves from which no position repeats.
std::vector<std::string> quiet_non_repeating_plies(Position& pos, const char* fen) {
    variant = Normal;
    set_piece_values(Normal);
    new_game_position(pos);
    set_board_from_fen(pos, fen);
    compute_keys(pos);
    pos.ply = 0;
    std::set<uint32_t> seen{pos.hash_key};
    std::vector<std::string> line;
    for (int n = 0; n < 101; ++n) {
        MoveList list;
        generate_moves(pos, list);
        const int count = pos.gen_count;
        bool played = false;
        for (int i = 0; i < count && !played; ++i) {
            if (list[i].captured != Empty || is_pawn(pos.board[list[i].from])) continue;
            make_move(pos, list, i);
            const bool fresh = move_was_legal(pos, list, i) && !seen.count(pos.hash_key);
            if (fresh) {
                seen.insert(pos.hash_key);
                char text[MOVE_TEXT_SIZE];
                format_coord(text, list[i]);
                line.push_back(text);
                pos.ply = 0;
                played = true;
            } else {
                unmake_move(pos, list, i);
            }
        }
        if (!played) break;
    }
    return line;
}

TEST_F(Protocol, FiftyMoveRuleIsDrawn) {
    Position& pos = game_position();
    const char* fen = "r3k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    const std::vector<std::string> plies = quiet_non_repeating_plies(pos, fen);
    ASSERT_EQ(plies.size(), 101u);
    start_xboard();
    engine.send(std::string("setboard ") + fen);
    engine.send("force");
    for (const std::string& m : plies) engine.send(m);
    engine.send("go");
    EXPECT_GE(engine.wait_for_line("1/2-1/2 {Fifty move rule}", WAIT), 0);
    for (const std::string& l : engine.lines()) EXPECT_NE(l.rfind("Illegal move", 0), 0u) << l;
}

// In bughouse a position repeats only with the same hands: the engine's
// move that brings the board back a third time claims the draw when the
// hands are as they were, and not when a piece has come into a hand since.
TEST_F(Protocol, ABughouseRepetitionNeedsTheSameHands) {
    struct Case {
        const char* holding;  // sent before the engine's move, or nullptr
        bool drawn;
    };
    const Case cases[] = {{nullptr, true}, {"holding [] [P]", false}};
    start_xboard();
    int ping = 0;
    for (const Case& c : cases) {
        engine.send("new");
        engine.send("variant bughouse");
        engine.send("force");
        engine.send("setboard k7/8/8/8/8/8/q7/6K1 b - - 0 1");
        for (const char* m : {"a8b8", "g1h1", "b8a8", "h1g1", "a8b8", "g1h1", "b8a8"}) engine.send(m);
        if (c.holding) engine.send(c.holding);
        const size_t before = engine.lines().size();
        engine.send("go");
        ASSERT_GE(engine.wait_for_line("move h1g1", WAIT), 0);
        engine.send("ping " + std::to_string(++ping));
        const int pong = engine.wait_for_line("pong " + std::to_string(ping), WAIT);
        ASSERT_GE(pong, 0);
        const auto first = engine.lines().begin() + static_cast<long>(before);
        const bool drawn = std::find(first, engine.lines().begin() + pong, "1/2-1/2 {3 fold repetition}") !=
                           engine.lines().begin() + pong;
        EXPECT_EQ(drawn, c.drawn) << (c.holding ? c.holding : "no holding");
    }
}

// The engine's own move can end the game: the result line follows its move.
TEST_F(Protocol, TheEnginesOwnMoveCompletingARepetitionOrTheFiftyMovesIsADraw) {
    Position& pos = game_position();
    // Black's queen leaves the white king one square from h1: g1. After the
    // shuffle the engine's only move brings back the starting position a
    // third time.
    start_xboard();
    engine.send("force");
    engine.send("setboard k7/8/8/8/8/8/q7/6K1 b - - 0 1");
    for (const char* m : {"a8b8", "g1h1", "b8a8", "h1g1", "a8b8", "g1h1", "b8a8"}) engine.send(m);
    engine.send("go");
    const int moved = engine.wait_for_line("move h1g1", WAIT);
    ASSERT_GE(moved, 0);
    const int drawn = engine.wait_for_line("1/2-1/2 {3 fold repetition}", WAIT);
    EXPECT_GT(drawn, moved);

    // A hundred quiet plies, then the engine's quiet move is the 101st.
    const char* fen = "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1";  // no mate is possible
    std::vector<std::string> plies = quiet_non_repeating_plies(pos, fen);
    ASSERT_GE(plies.size(), 100u);
    plies.resize(100);
    engine.send("new");
    engine.send("force");
    engine.send(std::string("setboard ") + fen);
    for (const std::string& m : plies) engine.send(m);
    const size_t before = engine.lines().size();
    engine.send("go");
    const int fifty = engine.wait_for_line("1/2-1/2 {Fifty move rule}", WAIT);
    ASSERT_GE(fifty, 0);
    bool moved_first = false;
    for (size_t i = before; i < static_cast<size_t>(fifty); ++i)
        moved_first = moved_first || engine.lines()[i].rfind("move ", 0) == 0;
    EXPECT_TRUE(moved_first);
}

TEST_F(Protocol, CrazyhouseOwnSearchIsNotCutShortByACommand) {
    start_xboard();
    engine.send("variant crazyhouse");
    engine.send("st 3");
    engine.send("go");
    const int seen = engine.wait_for(is_thinking_line, WAIT);
    ASSERT_GE(seen, 0);
    const int depth_then = thinking_depth(engine.lines()[seen]);
    engine.send("ping 5");
    // Deeper iterations still come before the move, then the answer.
    const int deeper = engine.wait_for(
        [&](const std::string& l) {
            return (is_thinking_line(l) && thinking_depth(l) > depth_then + 1) ||
                   l.rfind("move ", 0) == 0;
        },
        WAIT);
    ASSERT_GE(deeper, 0);
    EXPECT_TRUE(is_thinking_line(engine.lines()[deeper])) << engine.lines()[deeper];
    EXPECT_FALSE(wait_for_move().empty());
    EXPECT_GE(engine.wait_for_line("pong 5", WAIT), 0);
}

TEST_F(Protocol, EditingDuringAnalysisEndsAtItsDotAndTheNextMoveCounts) {
    start_xboard();
    engine.send("analyze");
    ASSERT_GE(engine.wait_for(is_thinking_line, WAIT), 0);
    // The "." that ends the editing is no status request.
    for (const char* l : {"edit", "#", "Ke1", "c", "ke8", ".", "e1e2", "undo"}) engine.send(l);
    const int number = engine.wait_for_prefix("Move number : ", WAIT);
    ASSERT_GE(number, 0);
    EXPECT_EQ(engine.lines()[number], "Move number : 1");
    engine.send("exit");
    engine.send("ping 2");
    ASSERT_GE(engine.wait_for_line("pong 2", WAIT), 0);
    for (const std::string& l : engine.lines()) EXPECT_NE(l.rfind("stat01", 0), 0u) << l;
}

TEST_F(Protocol, LosersAnalysisDoesNotChooseToGiveMate) {
    // Being mated wins in losers: Qg7# hands Black the game.
    start_xboard();
    engine.send("variant losers");
    engine.send("setboard 7k/Q7/6K1/1p6/8/8/8/8 w - - 0 1");
    engine.send("analyze");
    const int deep = engine.wait_for([](const std::string& l) { return is_thinking_line(l) && thinking_depth(l) >= 4; },
                                     WAIT);
    ASSERT_GE(deep, 0);
    engine.send("exit");
    engine.send("ping 3");
    ASSERT_GE(engine.wait_for_line("pong 3", WAIT), 0);
    for (const std::string& l : engine.lines()) {
        if (!is_thinking_line(l)) continue;
        long score = 0;
        std::sscanf(l.c_str(), "%*d %ld", &score);
        EXPECT_LT(score, 999000) << l;
        if (l.find("Qg7#") != std::string::npos) {
            EXPECT_LT(score, -999000) << l;
        }
    }
}

}  // namespace
