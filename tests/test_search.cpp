// The search driver on set positions: mates found, game results set, a
// single reply played without a search; and the pieces the search is built
// from (ordering, attack counts, thinking output).
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/holdings.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/fen.h"
#include "board/position.h"
#include "board/record.h"
#include "board/state.h"
#include "book/binbook.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "eval/tropism.h"
#include "frontend/clock.h"
#include "frontend/config.h"
#include "frontend/loop.h"
#include "play/think.h"
#include "proof/pnsearch.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/output.h"
#include "search/quiesce.h"
#include "search/rootsearch.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "tests/engine_setup.h"

namespace {

// Each test starts from a fresh engine (tests/main.cpp).
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        time_manager.limits.move_time = 1000;
        // No book: every position here is searched.
        book_line_plies = BOOK_PLY_LIMIT;
    }

    static void set_position(const char* fen, int which = Normal) {
        Position& pos = game_position();
        variant = which;
        set_piece_values(which);
        ASSERT_EQ(set_board_from_fen(pos, fen), 1) << fen;
        compute_keys(pos);
        game_record.ply = 0;
        pos.ply = 0;
        record_position(game_record, pos, 0);
        pos.fifty_count = 0;
        game_result = InProgress;
        game_phase = Opening;
        clear_hash_tables();
    }

    // Index of the move with this coordinate text in a fresh list, or -1.
    static int find_move(MoveList list, const char* text) {
        Position& pos = game_position();
        generate_moves(pos, list);
        char buffer[MOVE_TEXT_SIZE];
        for (int i = 0; i < pos.gen_count; ++i) {
            format_coord(buffer, list[i]);
            if (std::strcmp(buffer, text) == 0) return i;
        }
        return -1;
    }

    // Plays a move as the command loop records game moves.
    static void play(const char* text) {
        Position& pos = game_position();
        MoveList list;
        int i = find_move(list, text);
        ASSERT_GE(i, 0) << text;
        pos.ply = 0;
        make_move(pos, list, i);
        game_record.ply += 1;
        record_position(game_record, pos, game_record.ply);
        pos.ply = 0;
    }

    static std::string coord(const Move& m) {
        char buffer[MOVE_TEXT_SIZE];
        format_coord(buffer, m);
        return buffer;
    }

    static int legal_replies() {
        Position& pos = game_position();
        MoveList list;
        generate_moves(pos, list);
        return count_legal_moves(pos, list, pos.gen_count);
    }

    // The test's own search context, for what it searches directly.
    SearchContext& fresh_context() { return *context_; }

    // A node searched directly at a given ply in a fresh context, with the
    // clock far away and no table entry to answer for it.
    SearchContext& prepare_node(int at_ply, int iteration) {
        clear_hash_tables();
        *context_ = SearchContext{};
        context_->iteration_depth = iteration;
        context_->stats.nodes = 1;  // clear of the 4096-node check
        time_manager.set_budget(999999);
        time_manager.start_clock();
        for (int i = 0; i < tt_entries; ++i) quiesce_table[i] = QuiesceEntry{};
        game_position().ply = at_ply;
        return *context_;
    }

private:
    std::unique_ptr<SearchContext> context_ = std::make_unique<SearchContext>();
};

TEST_F(Search, FindsShortMatesAndStopsOnceTheMateIsProven) {
    Position& pos = game_position();
    SearchContext& sc = own_context();
    struct Case {
        const char* fen;
        int mate_in;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1},
        {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 2},
        {"8/8/k7/6R1/8/8/8/4K2R w - - 0 1", 3},
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1},
    };
    // The iterations stop at the mate, not at the clock: a slow (sanitizer,
    // loaded) machine must not run out of time before the mate's depth.
    time_manager.limits.move_time = 60000;
    for (const Case& c : cases) {
        set_position(c.fen);
        const uint32_t key = pos.hash_key;
        Move m = think(pos);
        pos.ply = 0;
        EXPECT_EQ(pos.hash_key, key) << c.fen;
        ASSERT_FALSE(is_null_move(m)) << c.fen;
        EXPECT_EQ(sc.root_best_score, MATE - 2 * c.mate_in) << c.fen;
        // The iterations end at the first depth that covers the mate.
        EXPECT_EQ(sc.last_depth, 2 * c.mate_in + 1) << c.fen;
        if (c.mate_in == 1) {
            EXPECT_EQ(game_result, pos.white_to_move ? WhiteMates : BlackMates) << c.fen;
            make_one_move(pos, m);
            EXPECT_EQ(side_in_check(pos), 1);
            EXPECT_EQ(legal_replies(), 0);
            unmake_one_move(pos, m);
        } else {
            EXPECT_EQ(game_result, InProgress) << c.fen;
        }
    }
}

TEST_F(Search, NoLegalMoveAtTheRootSetsTheResult) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    set_position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // stalemate
    EXPECT_TRUE(is_null_move(think(pos)));
    EXPECT_EQ(game_result, Draw);

    set_position("R6k/8/7K/8/8/8/8/8 b - - 0 1");  // mated
    EXPECT_TRUE(is_null_move(think(pos)));
    EXPECT_EQ(game_result, WhiteMates);

    // In suicide the side that cannot move wins; think hands suicide to the
    // proof search, so the root search is asked directly.
    set_position("8/8/8/8/8/1p6/1P6/8 w - - 0 1", Suicide);
    sc.iteration_depth = 1;
    EXPECT_TRUE(is_null_move(root_search(pos, sc, -MATE, MATE, 1)));
    EXPECT_EQ(game_result, WhiteMates);
}

TEST_F(Search, ThreefoldRepetitionAtTheRootIsADraw) {
    Position& pos = game_position();
    SearchContext& sc = own_context();
    set_position(START_FEN);
    for (int round = 0; round < 2; ++round)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) play(m);
    post_mode = 1;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(is_null_move(think(pos)));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(game_result, RepetitionDraw);
    // The draw stands at every depth: no further iterations, no empty lines.
    EXPECT_EQ(sc.iteration_depth, 1);
    EXPECT_EQ(out, "Opening phase.\n");
}

TEST_F(Search, FiftyMoveRuleAtTheRootIsADraw) {
    Position& pos = game_position();
    set_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    pos.fifty_count = 101;
    time_manager.limits.move_time = 30;
    EXPECT_TRUE(is_null_move(think(pos)));
    EXPECT_EQ(game_result, FiftyMoveDraw);
}

TEST_F(Search, ASingleGeneratedMoveIsPlayedWithoutASearch) {
    Position& pos = game_position();
    SearchContext& sc = own_context();
    // The king's only square; every other piece is blocked.
    set_position("7k/8/8/8/8/n1n5/P1P5/KB6 w - - 0 1");
    sc.stats.nodes = 12345;
    Move m = think(pos);
    EXPECT_EQ(coord(m), "a1b2");
    EXPECT_EQ(sc.stats.nodes, 0);
    EXPECT_EQ(sc.stats.tt_probes, 0);

    // In suicide a single capture is the only generated move.
    set_position("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", Suicide);
    EXPECT_EQ(coord(think(pos)), "e4d5");
    EXPECT_EQ(sc.stats.nodes, 0);
}

TEST_F(Search, TheClockStopsAFirstIterationThatWouldNotEnd) {
    Position& pos = game_position();
    SearchContext& sc = own_context();
    // No kings: the king squares stay those of the start position, so the
    // empty squares e1 and e8, under attack by the heavy pieces, count as
    // checks nearly everywhere and every line is extended up to the ply
    // limit. The first iteration alone would take millions of nodes.
    set_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    set_position("5rnq/r1nq4/pr3qR1/nRRqRRRR/p2q4/r2q4/p6r/8 b - - 0 1");
    time_manager.limits.move_time = 20;
    const uint32_t key = pos.hash_key;
    Move m = think(pos);
    pos.ply = 0;
    EXPECT_EQ(pos.hash_key, key);
    EXPECT_FALSE(is_null_move(m));
    EXPECT_LT(sc.stats.nodes, 1000000);
}

TEST_F(Search, DeepLinesStayInsideThePerPlyTablesAndTheKeyHistory) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // A search and a capture search started near the end of the tables.
    set_position("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1");
    sc.iteration_depth = 6;
    time_manager.set_budget(999999);
    time_manager.start_clock();
    const uint32_t key = pos.hash_key;
    for (int start : {MAX_PLY - 8, MAX_PLY - 2, MAX_PLY - 1}) {
        pos.ply = start;
        const int s = search(pos, sc, -MATE, MATE, 6, 0);
        EXPECT_EQ(pos.ply, start);
        EXPECT_EQ(pos.hash_key, key);
        EXPECT_LE(sc.pv_length[start], MAX_PLY);
        // Past the last expanding ply a node is its static evaluation.
        if (start > LAST_EXPANDING_PLY) {
            EXPECT_EQ(s, evaluate(pos));
        }
        pos.ply = start;
        const int q = quiesce(pos, sc, -MATE, MATE, 18);
        EXPECT_EQ(pos.ply, start);
        EXPECT_EQ(pos.hash_key, key);
        if (start > LAST_EXPANDING_PLY) {
            EXPECT_EQ(q, evaluate(pos));
        }
    }
    pos.ply = 0;
    // A game near the end of its record: the search line has no room left.
    game_record.ply = MAX_GAME_PLY - 3;
    record_position(game_record, pos, game_record.ply);
    time_manager.limits.move_time = 20;
    EXPECT_FALSE(is_null_move(think(pos)));
}

TEST_F(Search, InLosersBeingMatedOrStalematedWins) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    const char* fens[] = {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"};
    for (const char* fen : fens) {
        set_position(fen, Losers);
        prepare_node(2, 2);
        EXPECT_EQ(search(pos, sc, -MATE, MATE, 1, 0), MATE - 2) << fen;
        sc.iteration_depth = 1;
        EXPECT_TRUE(is_null_move(root_search(pos, sc, -MATE, MATE, 1))) << fen;
        EXPECT_EQ(game_result, BlackMates) << fen;
    }
    pos.ply = 0;
}

TEST_F(Search, RecaptureExtendsOnlyARealCaptureOfTheSameClass) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // No captures anywhere: a leaf goes straight to the capture search and
    // counts no node, an extended one searches its moves.
    set_position("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    game_phase = Endgame;
    struct Case {
        const char* what;
        int before;  // captured by the move two plies up
        int last;    // captured by the move into this node
        bool extends;
    };
    const Case cases[] = {
        {"bishop for knight", WhiteBishop, BlackKnight, true},
        {"pawn for pawn", BlackPawn, WhitePawn, true},
        {"rook for knight", WhiteRook, BlackKnight, false},
        {"quiet moves", Empty, Empty, false},
        {"a ply no move has reached yet", Empty, OffBoard, false},
    };
    for (const Case& c : cases) {
        prepare_node(3, 2);
        sc.stack[2].move = {0, 0, static_cast<int8_t>(c.before), 0, 0, 0};
        sc.stack[3].move = {0, 0, static_cast<int8_t>(c.last), 0, 0, 0};
        search(pos, sc, -MATE, MATE, 0, 0);
        EXPECT_EQ(sc.stats.nodes > 1, c.extends) << c.what;
    }
    pos.ply = 0;
}

TEST_F(Search, TheNullMoveIsThePathsMoveBelowIt) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // A sibling searched before left its capture at the next ply; the null
    // move must replace it, or the recapture extension would pair that
    // capture with a capture below the null move.
    set_position("4k3/8/8/8/8/8/PPP5/QQK5 w - - 0 1");
    prepare_node(2, 3);
    sc.stack[3].move = {0, 0, BlackKnight, 0, 0, 0};
    search(pos, sc, -100, -99, 3, 0);
    EXPECT_EQ(sc.stats.null_cuts, 1);
    EXPECT_TRUE(is_null_move(sc.stack[3].move));
    pos.ply = 0;
}

TEST_F(Search, RazoredNodeSkipsQuietMovesBelowTheFutilityBase) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // White is a queen down (material -800) with four quiet moves, none a
    // check: Kg2, Kh2, b3, b4.
    set_position("4k3/q7/8/8/8/8/1P6/7K w - - 0 1");
    game_phase = Middlegame;
    ASSERT_EQ(material_razoring, 1);
    ASSERT_EQ(pos.material, -800);
    // -800 + 900 <= 100: depth 3 becomes 2, and -800 + 500 is the base.
    prepare_node(2, 4);
    EXPECT_EQ(search(pos, sc, 100, 101, 3, 1), -300);
    EXPECT_EQ(sc.stats.razor_material, 4);
    EXPECT_EQ(sc.stats.nodes, 1);
    EXPECT_EQ(sc.stats.tt_stores, 0);
    // One point lower the node is searched in full.
    prepare_node(2, 4);
    search(pos, sc, 99, 100, 3, 1);
    EXPECT_GT(sc.stats.nodes, 4);
    pos.ply = 0;
}

// The stored depth of the table entry for the current position, -1 without
// one.
int stored_depth(Position& pos) {
    int score = 0;
    int move_index = 0;
    int extend = 0;
    SearchStats unused{};
    for (int d = MAX_PLY - 1; d >= 0; --d) {
        const int found = probe_hash(pos, unused, d, &score, &move_index, &extend);
        if (found == HashMiss) return -1;
        if (found != HashShallow) return d + extend;
    }
    return -1;
}

// The table entry of the reply to a null move from the current position.
int null_reply_depth(Position& pos) {
    pos.white_to_move ^= 1;
    pos.hash_key ^= NULL_MOVE_KEY;
    pos.ply += 1;
    const int d = stored_depth(pos);
    pos.ply -= 1;
    pos.hash_key ^= NULL_MOVE_KEY;
    pos.white_to_move ^= 1;
    return d;
}

TEST_F(Search, NullMoveReplyIsSearchedAtTheReducedDepth) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    struct Case {
        int variant;
        int depth;
        int reply_depth;
    };
    const Case cases[] = {
        {Normal, 12, 7}, {Normal, 7, 3}, {Normal, 6, 3}, {Crazyhouse, 4, 1}, {Crazyhouse, 3, 1},
    };
    for (const Case& c : cases) {
        // White a pawn up; the window sits just below that, so the side that
        // passes is neither razored nor futile, and the pass fails high.
        set_position("4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1", c.variant);
        game_phase = Middlegame;
        prepare_node(2, c.depth);
        const int up = pos.material;
        EXPECT_GE(search(pos, sc, up - 51, up - 50, c.depth, 0), up - 50) << c.depth;
        EXPECT_GE(sc.stats.null_cuts, 1) << c.depth;
        EXPECT_EQ(null_reply_depth(pos), c.reply_depth) << c.variant << " depth " << c.depth;
        // No null move directly below a null move, in check, or in the endgame.
        prepare_node(2, c.depth);
        search(pos, sc, up - 51, up - 50, c.depth, 1);
        EXPECT_EQ(null_reply_depth(pos), -1);
        game_phase = Endgame;
        prepare_node(2, c.depth);
        search(pos, sc, up - 51, up - 50, c.depth, 0);
        EXPECT_EQ(sc.stats.null_tries, 0);
    }
    pos.ply = 0;
}

TEST_F(Search, AMateThreatSeenThroughTheNullMoveExtendsTheNode) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // White is a knight and a bishop up, but if it passed, Ra1 would mate.
    // The window sits below White's material, so Black's other replies to
    // the pass fail low and only the mate answers it.
    set_position("r5k1/8/8/7N/7B/8/5PPP/6K1 w - - 0 1");
    game_phase = Middlegame;
    prepare_node(2, 4);
    const int up = pos.material;
    search(pos, sc, up - 201, up - 200, 4, 0);
    EXPECT_GE(sc.stats.threat_extensions, 1);
    // The node's entry carries the flag: it needs a ply more when it returns.
    int score = 0;
    int move_index = 0;
    int extend = 0;
    ASSERT_NE(probe_hash(pos, sc.stats, 0, &score, &move_index, &extend), HashMiss);
    EXPECT_EQ(extend, 1);
    EXPECT_EQ(stored_depth(pos), 4 + 1);  // searched a ply deeper
    pos.ply = 0;
}

TEST_F(Search, FiftyMoveRuleBelowTheRootScoresADraw) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // A queen up, no capture or pawn move anywhere: past the limit every line
    // is a draw.
    set_position("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    game_phase = Endgame;
    prepare_node(2, 3);
    pos.fifty_count = 101;
    EXPECT_EQ(search(pos, sc, -MATE, MATE, 2, 0), 0);
    prepare_node(2, 3);
    pos.fifty_count = 60;
    EXPECT_GT(search(pos, sc, -MATE, MATE, 2, 0), 500);
    pos.fifty_count = 0;
    pos.ply = 0;
}

TEST_F(Search, RepetitionBelowTheRootScoresADraw) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // Four plies into the search the line is back at the root position; a
    // queen up, any other line wins.
    for (const char* last : {"d8e8", "d8c8"}) {
        set_position("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
        game_phase = Endgame;
        prepare_node(1, 6);
        pos.fifty_count = 10;
        MoveList lists[4];
        int made[4];
        const char* line[4] = {"d1d2", "e8d8", "d2d1", last};
        for (int k = 0; k < 4; ++k) {
            made[k] = find_move(lists[k], line[k]);
            ASSERT_GE(made[k], 0) << line[k];
            make_move(pos, lists[k], made[k]);
            sc.line_keys[pos.ply] = pos.hash_key;
        }
        const int score = search(pos, sc, -MATE, MATE, 2, 0);
        if (last[2] == 'e') EXPECT_EQ(score, 0);
        else EXPECT_GT(score, 500);
        for (int k = 3; k >= 0; --k) unmake_move(pos, lists[k], made[k]);
    }
    pos.fifty_count = 0;
    pos.ply = 0;
}

TEST_F(Search, SuicideAndLosersSidesWithoutMovesWin) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    set_position("8/8/8/8/8/1p6/1P6/8 w - - 0 1", Suicide);
    prepare_node(4, 3);
    EXPECT_EQ(search(pos, sc, -MATE, MATE, 2, 0), MATE - 4);
    pos.ply = 0;
}

TEST_F(Search, UnsafeDropsArePrunedAtTheLastPlyWhenSwitchedOn) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // e4 is attacked by the rook e8 and the bishop b7 and defended by the
    // rook e1 only; g5 is attacked and defended once each.
    set_position("4r1rk/1b6/8/8/8/8/8/2K1R1R1 w - - 0 1", Crazyhouse);
    parse_holding_command(pos, "holding [N] []");
    compute_keys(pos);
    rebuild_piece_list(pos);
    MoveList list;
    for (const auto& [text, unsafe] : {std::pair<const char*, bool>{"N@e4", true}, {"N@g5", false}}) {
        const int i = find_move(list, text);
        ASSERT_GE(i, 0) << text;
        make_move(pos, list, i);
        EXPECT_EQ(drop_is_unsafe(pos, list[i].to), unsafe) << text;
        unmake_move(pos, list, i);
    }
    game_phase = Endgame;
    ASSERT_EQ(unsafe_drop_pruning, 0);
    prepare_node(2, 2);
    search(pos, sc, -MATE, MATE, 1, 0);
    EXPECT_EQ(sc.stats.drop_cuts, 0);
    unsafe_drop_pruning = 1;
    prepare_node(2, 2);
    search(pos, sc, -MATE, MATE, 1, 0);
    EXPECT_GT(sc.stats.drop_cuts, 0);
    unsafe_drop_pruning = 0;
    pos.ply = 0;
}

// The stored depth of the child position after a move given as text.
int child_depth_after(Position& pos, const char* text) {
    MoveList list;
    generate_moves(pos, list);
    char buffer[MOVE_TEXT_SIZE];
    for (int i = 0; i < pos.gen_count; ++i) {
        format_coord(buffer, list[i]);
        if (std::strcmp(buffer, text) != 0) continue;
        make_move(pos, list, i);
        const int d = stored_depth(pos);
        unmake_move(pos, list, i);
        return d;
    }
    return -2;
}

TEST_F(Search, DropsOffTheMainLineAreSearchedAPlyShallower) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // At depth 3 a drop is searched at depth 1 (3 - 1 - 1), a board move at
    // depth 2; without the reduction both at depth 2.
    for (int reduce : {1, 0}) {
        set_position("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1",
                     Crazyhouse);
        parse_holding_command(pos, "holding [P] [N]");
        compute_keys(pos);
        rebuild_piece_list(pos);
        game_phase = Middlegame;
        drop_reduction = reduce;
        prepare_node(2, 4);
        search(pos, sc, -MATE, MATE, 3, 1);
        EXPECT_EQ(child_depth_after(pos, "P@a3"), reduce ? 1 : 2);
        EXPECT_EQ(child_depth_after(pos, "a2a3"), 2);
        EXPECT_EQ(sc.stats.razor_drops > 0, reduce == 1);
    }
    drop_reduction = 1;
    pos.ply = 0;
}

TEST_F(Search, CheckExtendsALeafWithinTheVariantsPlyLimit) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // White is in check and nothing can be captured: an extended leaf
    // searches its king moves, an unextended one goes to the capture search.
    struct Case {
        int variant;
        int at_ply;
        int iteration;
        bool extends;
    };
    const Case cases[] = {
        {Normal, 5, 2, true},       // normal chess: up to ply 40
        {Crazyhouse, 3, 2, true},   // other variants: below twice the iteration
        {Crazyhouse, 4, 2, false},
        {Normal, 41, 30, false},    // no extension from ply 41 on
    };
    for (const Case& c : cases) {
        set_position("4k3/8/8/8/8/8/8/r3K3 w - - 0 1", c.variant);
        game_phase = Endgame;
        prepare_node(c.at_ply, c.iteration);
        search(pos, sc, -MATE, MATE, 0, 0);
        EXPECT_EQ(sc.stats.check_extensions, c.extends ? 1 : 0) << c.variant << " ply " << c.at_ply;
        EXPECT_EQ(sc.stats.nodes > 1, c.extends) << c.variant << " ply " << c.at_ply;
    }
    pos.ply = 0;
}

TEST_F(Search, APawnReachingTheSeventhIsSearchedAPlyDeeper) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // At depth 1 the push a6-a7 is searched at depth 1, a king move goes to
    // the capture search (no table entry); in crazyhouse there is no pawn
    // extension.
    for (int which : {Normal, Crazyhouse}) {
        set_position("7k/8/P7/8/8/8/8/4K3 w - - 0 1", which);
        game_phase = Endgame;
        prepare_node(2, 3);
        search(pos, sc, -MATE, MATE, 1, 1);
        EXPECT_EQ(child_depth_after(pos, "a6a7"), which == Normal ? 1 : -1) << which;
        EXPECT_EQ(child_depth_after(pos, "e1d1"), -1);
    }
    // Black's pawn to its second rank likewise.
    set_position("4k3/8/8/8/8/p7/8/7K b - - 0 1");
    game_phase = Endgame;
    prepare_node(2, 3);
    search(pos, sc, -MATE, MATE, 1, 1);
    EXPECT_EQ(child_depth_after(pos, "a3a2"), 1);
    pos.ply = 0;
}

TEST_F(Search, ANodeWithASingleReplyIsMarkedToBeSearchedDeeper) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    struct Case {
        const char* fen;
        int variant;
        int extend;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/n1n5/P1P5/KB6 w - - 0 1", Normal, 1},  // only Ka1-b2
        {"7k/8/8/8/8/n7/P1P5/KB6 w - - 0 1", Normal, 0},    // c2 may move too
    };
    for (const Case& c : cases) {
        set_position(c.fen, c.variant);
        game_phase = Endgame;
        prepare_node(2, 3);
        search(pos, sc, -MATE, MATE, 2, 0);
        int score = 0;
        int move_index = 0;
        int extend = 0;
        ASSERT_NE(probe_hash(pos, sc.stats, 0, &score, &move_index, &extend), HashMiss) << c.fen;
        EXPECT_EQ(extend, c.extend) << c.fen;
    }
    pos.ply = 0;
}

TEST_F(Search, SuicideSearchesASingleGeneratedMoveAPlyDeeper) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // The capture e4xd5 is compulsory and the only move.
    set_position("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", Suicide);
    prepare_node(2, 3);
    search(pos, sc, -MATE, MATE, 1, 0);
    EXPECT_EQ(stored_depth(pos), 2);
    EXPECT_EQ(sc.stats.null_tries, 0);
    pos.ply = 0;
}

TEST_F(Search, FutilityAtTheLastPlyUsesTheVariantsMarginAndCaptureWeight) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // White: king and a pawn that can take on b3; Black a rook and that pawn
    // more. Alpha is 399 above White's material: in normal chess the margin
    // is 100 and every move, the pawn capture (100) included, stays below
    // alpha; in crazyhouse the margin is 200 and the capture counts double
    // (200 + 2 x 100 > 399), so only the quiet moves are pruned.
    for (int which : {Normal, Crazyhouse}) {
        set_position("4k2r/8/8/8/8/1p6/P7/4K3 w - - 0 1", which);
        game_phase = Middlegame;
        prepare_node(2, 3);
        const int m = pos.material;
        const int s = search(pos, sc, m + 399, m + 400, 1, 1);
        if (which == Normal) {
            EXPECT_EQ(s, m + 100);
            EXPECT_EQ(sc.stats.razor_material, 8);
            EXPECT_EQ(sc.stats.nodes, 1);
        } else {
            EXPECT_EQ(sc.stats.razor_material, 7);
            EXPECT_GT(sc.stats.nodes, 1);
        }
    }
    pos.ply = 0;
}

TEST_F(Search, DeltaPruningDropsCapturesThatCannotReachAlpha) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    // The only capture is Rxh8, a rook. Normal chess prunes it when the
    // stand pat is more than 100 + 300 below alpha (its rook counts 300);
    // crazyhouse when more than 200 + 2 x 250 below.
    struct Case {
        int variant;
        int below;  // alpha above the stand pat
        bool pruned;
    };
    const Case cases[] = {
        {Normal, 400, false}, {Normal, 401, true}, {Crazyhouse, 700, false}, {Crazyhouse, 701, true},
    };
    for (const Case& c : cases) {
        set_position("k6r/8/8/8/8/8/8/K6R w - - 0 1", c.variant);
        prepare_node(2, 3);
        const int stand_pat = evaluate(pos);
        quiesce(pos, sc, stand_pat + c.below, stand_pat + c.below + 1, 5);
        EXPECT_EQ(sc.stats.delta_cuts, c.pruned ? 1 : 0) << c.variant << " " << c.below;
    }
    pos.ply = 0;
}

TEST_F(Search, CapturesAreScoredByVictimAndAttacker) {
    Position& pos = game_position();
    set_position("4k3/8/8/3q4/4P3/8/8/3QK3 w - - 0 1");
    const Move pawn_takes_queen = {E1 - 4 + 12 * 3 + 4, D1 + 12 * 4, BlackQueen, 0, 0, 0};
    EXPECT_EQ(pos.board[pawn_takes_queen.from], WhitePawn);
    EXPECT_EQ(capture_score(pos, pawn_takes_queen), 50000 + 900 - 1);
    set_position("4k3/8/8/8/8/8/3p4/3QK3 w - - 0 1");
    const Move queen_takes_pawn = {D1, D1 + 12, BlackPawn, 0, 0, 0};
    EXPECT_EQ(capture_score(pos, queen_takes_pawn), 50000 + 100 - 5);
    const Move quiet = {D1, D1 + 1 + 12, Empty, 0, 0, 0};
    EXPECT_EQ(capture_score(pos, quiet), 0);
    set_position("8/8/8/8/8/2q5/8/1N6 w - - 0 1", Suicide);
    const Move knight_takes_queen = {B1, B1 + 1 + 24, BlackQueen, 0, 0, 0};
    EXPECT_EQ(capture_score(pos, knight_takes_queen), 50000 + 150 - 4);
}

TEST_F(Search, OrderingPutsHashMoveFirstThenCapturesKillersAndHistory) {
    Position& pos = game_position();
    SearchContext& sc = fresh_context();
    set_position("4k3/8/8/3p4/4P3/8/8/R3K3 w - - 0 1");
    sc.iteration_depth = 5;
    pos.ply = 2;
    MoveList list;
    const int capture = find_move(list, "e4d5");
    const int killer = find_move(list, "a1a5");
    const int historic = find_move(list, "a1a3");
    const int hashed = find_move(list, "e1f1");
    const int plain = find_move(list, "e1d1");
    const int count = pos.gen_count;
    sc.stack[2].killers[0] = {list[killer], 1};
    sc.history[list[historic].from][list[historic].to] = 100;
    int scores[MAX_MOVES];
    order_moves(pos, sc, list, scores, count, hashed);
    EXPECT_EQ(scores[capture], 50000 + 100 - 1);
    EXPECT_EQ(scores[killer], 10000);
    EXPECT_EQ(scores[historic], 100 >> 5);
    EXPECT_EQ(scores[hashed], 1000000);
    EXPECT_EQ(scores[plain], 0);
    EXPECT_EQ(pick_next_move(scores, count), hashed);
    EXPECT_EQ(pick_next_move(scores, count), capture);
    EXPECT_EQ(pick_next_move(scores, count), killer);
    EXPECT_EQ(pick_next_move(scores, count), historic);
    // Equal scores: list order.
    int next = pick_next_move(scores, count);
    for (int i = 0; i < next; ++i) EXPECT_EQ(scores[i], -1);

    // From depth 32 on the history no longer counts.
    sc.iteration_depth = 32;
    sc.history[list[historic].from][list[historic].to] = 0xffffffffu;
    order_moves(pos, sc, list, scores, count, -1);
    EXPECT_EQ(scores[historic], 0);
    pos.ply = 0;
}

// The picker sorts what is left after its first picks; it must give exactly
// the order of picking the highest score (earliest on ties) each time, also
// with scores tied, already taken (-1), at the extremes, and in long lists.
TEST(MovePicker, GivesTheOrderOfRepeatedPicking) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const int count = round < 10 ? round : static_cast<int>(random() % MAX_MOVES);
        std::vector<int> a(count), b(count);
        for (int i = 0; i < count; ++i) {
            const int kind = static_cast<int>(random() % 6);
            a[i] = kind == 0 ? -1 : kind == 1 ? 0 : kind == 2 ? INT_MAX : static_cast<int>(random() % 8);
            if (kind == 5) a[i] = static_cast<int>(random());
            b[i] = a[i];
        }
        MovePicker picker(a.data(), count);
        for (;;) {
            const int expected = pick_next_move(b.data(), count);
            ASSERT_EQ(picker.next(), expected) << "round " << round;
            if (expected < 0) break;
        }
    }
}

// Everything a search keeps is in the context it is handed: a search in a
// context of its own leaves the engine's own context as it was, and the
// same search in another fresh context (the shared tables cleared between)
// gives the same tree, score, line and killers.
TEST_F(Search, ASearchKeepsItsStateInTheContextItIsGiven) {
    Position& pos = game_position();
    set_position("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1");
    time_manager.set_budget(999999);
    time_manager.start_clock();
    auto search_in = [&pos](SearchContext& c) {
        clear_hash_tables();
        for (int i = 0; i < tt_entries; ++i) quiesce_table[i] = QuiesceEntry{};
        for (c.iteration_depth = 1; c.iteration_depth <= 4; ++c.iteration_depth) {
            root_search(pos, c, -MATE, MATE, c.iteration_depth);
            c.reset_killer_counts();
        }
        pos.ply = 0;
    };
    const auto first = std::make_unique<SearchContext>();
    const auto second = std::make_unique<SearchContext>();
    search_in(*first);
    search_in(*second);

    const SearchContext& own = own_context();
    EXPECT_EQ(own.stats.nodes, 0);
    EXPECT_EQ(own.stats.tt_probes, 0);
    EXPECT_EQ(own.pv_length[1], 0);
    EXPECT_EQ(own.root_best_index, -1);
    for (const PlyState& p : own.stack) EXPECT_TRUE(is_null_move(p.killers[0].move));
    for (const auto& row : own.history)
        for (uint32_t h : row) ASSERT_EQ(h, 0u);

    const SearchContext& a = *first;
    const SearchContext& b = *second;
    EXPECT_GT(a.stats.nodes, 100);
    EXPECT_EQ(a.stats.nodes, b.stats.nodes);
    EXPECT_EQ(a.stats.tt_probes, b.stats.tt_probes);
    EXPECT_EQ(a.root_best_score, b.root_best_score);
    ASSERT_EQ(a.pv_length[1], b.pv_length[1]);
    ASSERT_GT(a.pv_length[1], 2);
    for (int col = 1; col < a.pv_length[1]; ++col) EXPECT_TRUE(same_move(a.pv_table[1][col], b.pv_table[1][col]));
    for (int p = 0; p < MAX_PLY; ++p)
        for (int k = 0; k < KILLER_SLOTS; ++k)
            EXPECT_TRUE(same_move(a.stack[p].killers[k].move, b.stack[p].killers[k].move));
}

TEST_F(Search, KillerSlotsTradePlacesByCount) {
    SearchContext& sc = fresh_context();
    const Move a = {A1, A1 + 12, Empty, 0, 0, 0};
    const Move b = {B1, B1 + 12, Empty, 0, 0, 0};
    const Move c = {C1, C1 + 12, Empty, 0, 0, 0};
    update_killers(sc, 3, a);  // a enters slot 3
    EXPECT_TRUE(same_move(sc.stack[3].killers[2].move, a));
    update_killers(sc, 3, a);  // count 2 beats slot 2's 0: a moves up
    EXPECT_TRUE(same_move(sc.stack[3].killers[1].move, a));
    EXPECT_EQ(sc.stack[3].killers[1].count, 2);
    update_killers(sc, 3, a);  // and again up to slot 1
    EXPECT_TRUE(same_move(sc.stack[3].killers[0].move, a));
    update_killers(sc, 3, b);
    update_killers(sc, 3, c);  // c replaces b in slot 3
    EXPECT_TRUE(same_move(sc.stack[3].killers[2].move, c));
    EXPECT_EQ(sc.stack[3].killers[2].count, 1);
    sc.reset_killer_counts();
    EXPECT_TRUE(same_move(sc.stack[3].killers[0].move, a));
    EXPECT_EQ(sc.stack[3].killers[0].count, 0);
}

TEST_F(Search, AttackersAreCountedWithTheFirstKingOrPawnEndingTheScan) {
    Position& pos = game_position();
    // On e4: White rook e8, king e3 (the orthogonal scan stops there, so the
    // rook on h4 is not seen), queen h1, bishop h7, pawn d3 (the diagonal
    // scan stops there), knight f2. Black: the pawn on d5.
    set_position("4R3/7B/k7/3p4/7R/3PK3/5N2/7Q w - - 0 1");
    const int e4 = E1 + 36;
    EXPECT_EQ(count_attackers(pos, e4, 1), 6);
    EXPECT_EQ(count_attackers(pos, e4, 0), 1);
    EXPECT_EQ(count_attackers(pos, 0, 1), 0);
}

TEST_F(Search, PrincipalVariationLineShowsTheHashContinuation) {
    Position& pos = game_position();
    SearchContext& sc = own_context();
    set_position(START_FEN);
    pos.ply = 1;
    MoveList first;
    const int e4 = find_move(first, "e2e4");
    const Move e2e4 = first[e4];
    make_move(pos, first, e4);
    MoveList second;
    const int e5 = find_move(second, "e7e5");
    const Move e7e5 = second[e5];
    make_move(pos, second, e5);
    // Table entries after the line: Nf3, then Nc6, then a null-move cut.
    MoveList third;
    const int nf3 = find_move(third, "g1f3");
    store_hash(pos, sc.stats, 20, -MATE, MATE, nf3, 0, 3);
    make_move(pos, third, nf3);
    MoveList fourth;
    const int nc6 = find_move(fourth, "b8c6");
    store_hash(pos, sc.stats, -20, -MATE, MATE, nc6, 0, 2);
    make_move(pos, fourth, nc6);
    store_hash(pos, sc.stats, 20, -MATE, MATE, NO_MOVE_INDEX, 0, 1);
    unmake_move(pos, fourth, nc6);
    unmake_move(pos, third, nf3);
    unmake_move(pos, second, e5);
    unmake_move(pos, first, e4);
    ASSERT_EQ(pos.ply, 1);

    sc.pv_table[1][1] = e2e4;
    sc.pv_table[1][2] = e7e5;
    sc.pv_length[1] = 3;
    sc.iteration_depth = 3;
    sc.stats.nodes = 4242;
    time_manager.start_clock();
    const uint32_t key = pos.hash_key;
    testing::internal::CaptureStdout();
    print_pv_line(15);
    const std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pos.hash_key, key);
    EXPECT_EQ(line.substr(0, 11), " 3      15 ");
    EXPECT_EQ(line.substr(16), "     4242  e4 e5 <Nf3> <Nc6> \n");

    build_whisper_pv(pos);
    EXPECT_STREQ(whisper_pv, "e4 e5 <Nf3> <Nc6> ");
    EXPECT_EQ(pos.hash_key, key);
    pos.ply = 0;
}

TEST_F(Search, RootMoveLinesAndServerLines) {
    SearchContext& sc = own_context();
    set_position(START_FEN);
    sc.iteration_depth = 7;
    sc.stats.nodes = 99;
    time_manager.start_clock();
    testing::internal::CaptureStdout();
    print_fail_low(-31, "Nf3");
    print_fail_high(80, "e4");
    print_new_best(12, "d4");
    print_mate_announcement(MATE - 6);
    variant = Bughouse;
    print_mate_announcement(MATE - 3);
    variant = Normal;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("     -31 "), std::string::npos);
    EXPECT_NE(out.find("       99  Nf3 ??\n"), std::string::npos);
    EXPECT_NE(out.find("       99  e4 !!\n"), std::string::npos);
    EXPECT_NE(out.find("       99  d4 !\n"), std::string::npos);
    EXPECT_NE(out.find("tellics kibitz Mate in 3\n"), std::string::npos);
    EXPECT_NE(out.find("tellics ptell Mate in 1, give him no more pieces.\n"), std::string::npos);
    EXPECT_EQ(out.substr(0, 3), " 7 ");
}

}  // namespace
