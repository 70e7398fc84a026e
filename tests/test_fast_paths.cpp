// The fast paths of the board give the same answers as the plain ones: the
// slot arithmetic, the key of a move before it is made, the attack tests
// from the piece sets, and the legality and check tests that skip the full
// attack test. Each walks the move trees of positions from every variant.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/probes.h"
#include "board_helpers.h"
#include "frontend/loop.h"

namespace {

TEST(FastPaths, SlotIndexIsTheRemainder) {
    const uint32_t counts[] = {1, 2, 3, 7, 1000, 200000, 300000, 1u << 20, 2147483647u, 4294967295u};
    uint32_t key = 12345;
    for (uint32_t count : counts) {
        SlotIndex slots;
        slots.set(count);
        for (int i = 0; i < 20000; ++i) {
            key = key * 1664525u + 1013904223u;
            ASSERT_EQ(slots.of(key), key % count) << "count " << count << " key " << key;
        }
        for (uint32_t edge : {0u, count - 1, count, 4294967295u})
            ASSERT_EQ(slots.of(edge), edge % count) << "count " << count << " key " << edge;
    }
}

struct WalkPosition {
    int variant;
    const char* fen;
    const char* white_hand;
    const char* black_hand;
    int depth;
};

// Castling both ways, en passant, promotions with and without capture,
// checks, pins, drops, and kings that are ordinary pieces.
constexpr WalkPosition walk_positions[] = {
    {Normal, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "", "", 3},
    {Normal, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", "", "", 4},
    {Normal, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", "", "", 3},
    {Normal, "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", "", "", 3},
    {Crazyhouse, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -", "PN", "bp", 2},
    {Bughouse, "r2qk2r/ppp2ppp/2n2n2/3pp3/1b1PP1b1/2N2N2/PPP2PPP/R1BQKB1R b KQkq -", "Q", "RP", 2},
    {Suicide, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - -", "", "", 3},
    {Losers, "r1bqkb1r/pppp1ppp/2n5/4p3/4n3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", "", "", 3},
};

// Checks every fast answer at every node of the walk below the position.
void walk_and_compare(Position& pos, int depth, const std::string& where) {
    MoveList list;
    generate_moves(pos, list);
    const int n = pos.gen_count;
    const int in_check = side_in_check(pos);
    const LegalityHint hint = legality_hint(pos);
    for (SquareSet b = king_reach[pos.white_king_square] | king_reach[pos.black_king_square]; b; b &= b - 1) {
        const int sq = square_of_bit[lowest_bit(b)];
        for (int by = 0; by < 2; ++by)
            ASSERT_EQ((attacked_among(pos, square_bit[sq], by) != 0), square_attacked(pos, sq, by) != 0) << where;
    }
    for (int i = 0; i < n; ++i) {
        const Move m = list[i];
        const uint32_t predicted = key_after_move(pos, m);
        const bool sure = move_surely_legal(pos, m, hint) != 0;
        const bool quiet = !in_check && is_plain_quiet_move(m, pos.board[m.from]);
        const QuietMoveOutcome before = quiet ? quiet_move_outcome(pos, m) : QuietMoveOutcome{};
        make_move(pos, list, i);
        ASSERT_EQ(predicted, pos.hash_key) << where << " " << board_test::coord(m);
        const int legal = move_was_legal(pos, list, i);
        ASSERT_EQ(move_was_legal_after(pos, list, i, in_check), legal) << where << " " << board_test::coord(m);
        if (sure) {
            ASSERT_TRUE(legal) << where << " " << board_test::coord(m);
        }
        if (quiet) {
            ASSERT_EQ(before.legal, legal) << where << " " << board_test::coord(m);
            ASSERT_EQ(before.gives_check, legal ? side_in_check(pos) : move_gives_check(pos, m))
                << where << " " << board_test::coord(m);
        }
        if (legal) {
            ASSERT_EQ(move_gives_check(pos, m), side_in_check(pos)) << where << " " << board_test::coord(m);
            if (depth > 1) walk_and_compare(pos, depth - 1, where + " " + board_test::coord(m));
        }
        unmake_move(pos, list, i);
    }
}

TEST(FastPaths, AnswersEqualThePlainTests) {
    Position pos = game_position();
    for (const WalkPosition& p : walk_positions) {
        board_test::set_up(pos, p.variant, p.fen, p.white_hand, p.black_hand);
        walk_and_compare(pos, p.depth, p.fen);
    }
}

// Counting the moves of unpinned pieces without writing them leaves the rest
// of the list in order and the total unchanged.
TEST(FastPaths, CountedGenerationKeepsTheRest) {
    Position pos = game_position();
    for (const WalkPosition& p : walk_positions) {
        board_test::set_up(pos, p.variant, p.fen, p.white_hand, p.black_hand);
        MoveList all, rest;
        generate_moves(pos, all);
        const int total = pos.gen_count;
        const LegalityHint hint = legality_hint(pos);
        const SquareSet counted_from = hint.in_check ? 0 : ~hint.pinned;
        const int counted = generate_counted(pos, rest, counted_from, !hint.in_check);
        const int listed = pos.gen_count;
        EXPECT_EQ(counted + listed, total) << p.fen;
        int k = 0;
        for (int i = 0; i < total && k < listed; ++i)
            if (same_move(all[i], rest[k])) ++k;
        EXPECT_EQ(k, listed) << p.fen;
    }
}

}  // namespace
