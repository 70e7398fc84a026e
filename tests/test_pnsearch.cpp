// The proof-number search: which children a node gets and with which
// numbers, the move choice at the root, the summary line against the arena,
// small and failing arenas, drop positions with more than 255 moves, and the
// hand-over from think in suicide and losers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "board/state.h"
#include "frontend/loop.h"
#include "play/think.h"
#include "proof/pnsearch.h"
#include "search/timecontrol.h"
#include "tests/board_helpers.h"
#include "tests/engine_process.h"
#include "tests/engine_setup.h"

namespace {

using board_test::coord;

class ProofSearch : public ::testing::Test {
protected:
    // Each test starts from a fresh engine (tests/main.cpp).
    void SetUp() override { time_manager.set_proof_budget(1 << 30); }

    // The node at ply 1 is the root; the children are made at ply 2.
    static void set_up(int v, const char* fen, const char* white_hand = "", const char* black_hand = "") {
        Position& pos = game_position();
        board_test::set_up(pos, v, fen, white_hand, black_hand);
        pos.ply = 1;
        pn_attacker = pos.white_to_move ? 0 : 1;
    }

    static std::set<std::string> child_moves(const PnNode& node) {
        std::set<std::string> out;
        for (int i = 0; i < node.child_count; ++i) out.insert(coord(node.children[i]->move));
        return out;
    }

    static std::set<std::string> legal_moves() {
        Position& pos = game_position();
        MoveList list;
        generate_moves(pos, list);
        std::set<std::string> out;
        for (int i = 0, n = pos.gen_count; i < n; ++i) {
            make_move(pos, list, i);
            if (move_was_legal(pos, list, i)) out.insert(coord(list[i]));
            unmake_move(pos, list, i);
        }
        return out;
    }

    // Runs prove_position and returns what it printed.
    static std::string prove_output() {
        Position& pos = game_position();
        testing::internal::CaptureStdout();
        prove_position(pos);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(ProofSearch, LosersNodeMovesAreTheLegalCapturesWhenThereAreAny) {
    Position& pos = game_position();
    struct Case {
        const char* fen;
        std::set<std::string> children;  // empty: every legal move
    };
    const Case cases[] = {
        // Kxf2 is the one capture; the quiet promotion a7a8 does not oblige
        // and is no child either.
        {"4k3/P7/8/8/8/8/5n2/6K1 w - - 0 1", {"g1f2"}},
        // Two captures, one of them en passant.
        {"4k3/8/8/3pP3/8/8/3r4/4K3 w - d6 0 1", {"e1d2", "e5d6"}},
        // The pinned knight's captures are illegal: the quiet moves come back.
        {"7k/8/8/b7/8/1p3p2/3N4/4K3 w - - 0 1", {}},
    };
    for (const Case& c : cases) {
        set_up(Losers, c.fen);
        ASSERT_TRUE(pn_arena_open(PN_NODE_CAPACITY_DEFAULT));
        PnNode root{};
        evaluate_pn_node(pos, &root);
        expand_pn_node(pos, &root);
        ASSERT_TRUE(root.expanded) << c.fen;
        EXPECT_EQ(child_moves(root), c.children.empty() ? legal_moves() : c.children) << c.fen;
        pn_arena_close();
    }
}

TEST_F(ProofSearch, ChildrenThatRepeatAPositionOfTheDescentGetDrawNumbers) {
    Position& pos = game_position();
    // Two legal moves, Ka2 and Kb1; put their positions on the path.
    set_up(Normal, "8/8/8/8/8/2q5/8/K6k w - - 0 1");
    ASSERT_EQ(legal_moves(), (std::set<std::string>{"a1a2", "a1b1"}));
    uint32_t keys[2];
    for (int i = 0; i < 2; ++i) {
        Move m = board_test::generated_move(pos, i == 0 ? "a1a2" : "a1b1");
        make_one_move(pos, m);
        keys[i] = pos.hash_key;
        unmake_one_move(pos, m);
    }
    ASSERT_TRUE(pn_arena_open(PN_NODE_CAPACITY_DEFAULT));
    pos.ply = 3;
    pn_path_keys[1] = keys[0];
    pn_path_keys[2] = keys[1];
    PnNode node{};
    node.evaluated = 1;
    node.status = PnUnknown;
    expand_pn_node(pos, &node);
    ASSERT_EQ(node.child_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(node.children[i]->proof, PN_DRAW_NUMBER);
        EXPECT_EQ(node.children[i]->disproof, PN_DRAW_NUMBER);
    }

    // Off the path the same children have move-count numbers.
    pn_path_keys[1] = pn_path_keys[2] = 0;
    PnNode fresh{};
    expand_pn_node(pos, &fresh);
    ASSERT_EQ(fresh.child_count, 2);
    EXPECT_NE(fresh.children[0]->proof, PN_DRAW_NUMBER);
}

TEST_F(ProofSearch, RootMoveIsTheProvenChildOrTheGreatestRatioFirstAmongEquals) {
    struct Numbers {
        int proof, disproof;
    };
    struct Case {
        std::vector<Numbers> children;
        int chosen;  // index, -1 for the fallback
    };
    const Case cases[] = {
        {{{4, 2}, {2, 1}, {8, 4}}, 0},                    // equal ratios: the first
        {{{4, 1}, {3, 2}, {1, 1}}, 2},                    // strictly greater replaces
        {{{1, 50}, {0, PN_INFINITY}, {0, PN_INFINITY}}, 1}, // the first proven child at once
        {{{PN_INFINITY, 0}, {PN_INFINITY, 0}}, 0},        // all lost: still a move
        // 1/3 and 33333334/10^8 are one value in single precision.
        {{{3, 1}, {100000000, 33333334}}, 0},
        {{}, -1},
    };
    for (const Case& c : cases) {
        std::vector<PnNode> nodes(c.children.size());
        std::vector<PnNode*> slots;
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i] = PnNode{};
            nodes[i].proof = c.children[i].proof;
            nodes[i].disproof = c.children[i].disproof;
            nodes[i].move = Move{FIRST_SQUARE, static_cast<int16_t>(FIRST_SQUARE + 12 + i), Empty, 0, 0, 0};
            slots.push_back(&nodes[i]);
        }
        PnNode root{};
        root.expanded = !slots.empty();
        root.child_count = static_cast<uint16_t>(slots.size());
        root.children = slots.data();
        const Move fallback = {E1, E8, Empty, 0, 0, 0};
        const Move got = choose_proof_move(root, fallback);
        const Move want = c.chosen < 0 ? fallback : nodes[c.chosen].move;
        EXPECT_TRUE(same_move(got, want)) << "case with " << c.children.size() << " children, chose "
                                          << coord(got);
    }
}

TEST_F(ProofSearch, SummaryMemoryIsNodesTimesTheRecordAndTheTreeStaysInItsArena) {
    Position& pos = game_position();
    set_up(Suicide, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const std::string out = prove_output();
    int p = 0, d = 0, n = 0, iters = 0;
    long long s = 0;
    double mem = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "P: %d D: %d N: %d S: %lld Mem: %lfM Iters: %d", &p, &d, &n, &s,
                          &mem, &iters),
              6)
        << out;
    char want[32];
    std::snprintf(want, sizeof want, "Mem: %2.2fM", static_cast<double>(n) * sizeof(PnNode) / (1 << 20));
    EXPECT_NE(out.find(want), std::string::npos) << out;
    EXPECT_EQ(s, n - 1);
    EXPECT_GT(mem, 1.0);  // a tree that filled its arena, not a trivial one
    EXPECT_LE(pn_last_run.arena_bytes_used, pn_last_run.arena_bytes_total);
    EXPECT_LT(pn_last_run.arena_bytes_total - pn_last_run.arena_bytes_used,
              static_cast<size_t>(PN_FREE_BLOCKS_RESERVE) * sizeof(PnNode));
    EXPECT_NE(out.find("This position is UNKNOWN."), std::string::npos);
    EXPECT_EQ(pos.ply, 1);
    EXPECT_EQ(legal_moves().count(coord(proof_move)), 1u);
}

TEST_F(ProofSearch, DropPositionWithMoreThan255MovesKeepsEveryChild) {
    Position& pos = game_position();
    set_up(Crazyhouse, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "QQRRBBNNPPPPPPPP", "QQRRBBNNPPPPPPPP");
    const size_t legal = legal_moves().size();
    ASSERT_GT(legal, 255u);
    ASSERT_TRUE(pn_arena_open(PN_NODE_CAPACITY_DEFAULT));
    PnNode root{};
    evaluate_pn_node(pos, &root);
    expand_pn_node(pos, &root);
    EXPECT_EQ(root.child_count, legal);
    set_pn_numbers(pos, &root);
    // OR root with (1, n) leaves under it: proof 1, disproof the sum.
    EXPECT_EQ(root.proof, 1);
}

TEST_F(ProofSearch, ZeroBudgetStopsAtTheFirstTimeCheck) {
    set_up(Losers, "rnbqkbnr/pppp1ppp/4p3/8/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    time_manager.set_proof_budget(0);
    const std::string out = prove_output();
    int iters = -1;
    const size_t at = out.find("Iters: ");
    ASSERT_NE(at, std::string::npos) << out;
    std::sscanf(out.c_str() + at, "Iters: %d", &iters);
    EXPECT_GT(iters, 0);
    EXPECT_EQ(iters % PN_TIME_CHECK_INTERVAL, 0);
    EXPECT_LT(pn_last_run.arena_bytes_used * 2, pn_last_run.arena_bytes_total) << "ran until memory";
}

TEST_F(ProofSearch, ArenaTooSmallToExpandLeavesThinkToTheAlphaBetaSearch) {
    Position& pos = game_position();
    for (int capacity : {1, PN_FREE_BLOCKS_RESERVE}) {
        pn_node_capacity = capacity;
        set_up(Suicide, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        const std::string out = prove_output();
        EXPECT_EQ(out.rfind("P: 1 D: 20 N: 1 S: 0 Mem: 0.00M Iters: 0\n", 0), 0u) << out;
        EXPECT_TRUE(is_null_move(proof_move));

        pos.ply = 0;
        time_manager.limits.move_time = 100;
        iteration_limit = 2;
        time_manager.limits.moves_to_go = 0;
        testing::internal::CaptureStdout();
        const Move m = think(pos);
        testing::internal::GetCapturedStdout();
        pos.ply = 0;
        EXPECT_EQ(legal_moves().count(coord(m)), 1u) << "capacity " << capacity;
    }
}

TEST_F(ProofSearch, ThinkPlaysTheProofMoveInSuicideAndLosers) {
    Position& pos = game_position();
    struct Case {
        int variant;
        const char* fen;
    };
    // A suicide win (give the rook away) and the losers position above.
    const Case cases[] = {
        {Suicide, "8/8/8/8/8/1p6/8/R7 w - - 0 1"},
        {Losers, "rnbqkbnr/pppp1ppp/4p3/8/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
    };
    for (const Case& c : cases) {
        set_up(c.variant, c.fen);
        std::string out;
        const Move m = think_one_second(pos, out);
        EXPECT_NE(out.find("P: "), std::string::npos) << out;
        EXPECT_TRUE(same_move(m, proof_move)) << c.fen;
        EXPECT_EQ(legal_moves().count(coord(m)), 1u) << c.fen;
    }
}

// An arena the system refuses: a message, no crash, the root still judged
// and think still given a move. Runs in a child with a small address space
// (not under the address sanitizer, which needs a huge one).
TEST_F(ProofSearch, RefusedArenaIsReportedAndThinkStillMoves) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not work with the address sanitizer";
#else
    Position& pos = game_position();
    char path[] = "/tmp/torva-pn-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fd, 1);
        const rlim_t limit = rlim_t{768} << 20;  // less than the 1 GiB arena
        rlimit r{limit, limit};
        if (setrlimit(RLIMIT_AS, &r) != 0) _exit(2);
        pn_node_capacity = 1000000000;
        set_up(Losers, "rnbqkbnr/pppp1ppp/4p3/8/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
        prove_position(pos);
        if (!is_null_move(proof_move)) _exit(3);
        pos.ply = 0;
        time_manager.limits.move_time = 100;
        iteration_limit = 2;
        time_manager.limits.moves_to_go = 0;
        const Move m = think(pos);
        std::fflush(stdout);
        _exit(legal_moves().count(coord(m)) == 1 ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(fd);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    const std::string out = text.str();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("Not enough memory for 1000000000 proof-number nodes"), std::string::npos) << out;
    EXPECT_NE(out.find("P: 1 D: 30 N: 1 S: 0 Mem: 0.00M Iters: 0\nThis position is UNKNOWN."), std::string::npos)
        << out;
#endif
}

// A waiting line never keeps the search going past its budget: with budget 0
// and protocol lines arriving together with the command, the search stops at
// the first time check and the lines are then read as commands.
TEST(ProofSearchProcess, LinesWaitingAtTheTimeCheckDoNotStretchTheSearch) {
    EngineProcess engine(TORVA_BINARY);
    engine.send("xboard\nnew\nforce\nvariant losers\nprove\n0\ntime 6000\notim 6000\nping 7");
    ASSERT_GE(engine.wait_for_line("pong 7", 60.0), 0);
    std::string out;
    for (const std::string& line : engine.lines()) out += line + "\n";
    const size_t at = out.find("Iters: ");
    ASSERT_NE(at, std::string::npos) << out;
    int iters = -1;
    std::sscanf(out.c_str() + at, "Iters: %d", &iters);
    EXPECT_EQ(iters, PN_TIME_CHECK_INTERVAL) << out;
}

}  // namespace
