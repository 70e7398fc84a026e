// The evaluators: orthodox phases (symmetry, hand-worked scores, draw
// rules), crazyhouse (hand shifts, king safety, the cache and the hands),
// suicide, the dispatch, the game phase and the speed test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/fen.h"
#include "board/position.h"
#include "board/state.h"
#include "book/binbook.h"
#include "diag/speed.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "eval/square_tables.h"
#include "eval/suicide.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/loop.h"
#include "proof/pnsearch.h"
#include "search/context.h"
#include "search/hash.h"

namespace {

class Evaluation : public ::testing::Test {
protected:
    // Each test starts from a fresh engine (tests/main.cpp); a small
    // evaluation cache.
    void SetUp() override {
        ecache_entries = 4099;
        testing::internal::CaptureStdout();
        alloc_eval_cache();
        testing::internal::GetCapturedStdout();
    }
};

// Puts a FEN position on the board with nothing moved but what the castling
// field says, empty hands and an empty cache.
void setup(Position& pos, const char* fen, int for_variant = Normal) {
    variant = for_variant;
    set_piece_values(for_variant);
    std::memset(pos.moved_count, 0, sizeof pos.moved_count);
    std::memset(pos.holdings, 0, sizeof pos.holdings);
    pos.white_hand_value = pos.black_hand_value = 0;
    set_board_from_fen(pos, fen);
    compute_keys(pos);
    clear_eval_cache();
}

int white_view_score(Position& pos, int phase) {
    game_phase = phase;
    int score = evaluate(pos);
    return pos.white_to_move ? score : -score;
}

// The same position with the board flipped top to bottom, colours and side
// to move swapped, and every derived field to match.
void mirror_position(Position& pos) {
    int old_board[BOARD_CELLS];
    int old_moved[BOARD_CELLS];
    std::memcpy(old_board, pos.board, sizeof pos.board);
    std::memcpy(old_moved, pos.moved_count, sizeof pos.moved_count);
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq) {
        if (!on_board(sq)) continue;
        int p = old_board[sq];
        pos.board[mirror_square[sq]] = is_piece(p) ? flip_colour(p) : p;
        pos.moved_count[mirror_square[sq]] = old_moved[sq];
    }
    int wc = pos.white_castled;
    pos.white_castled = pos.black_castled ? pos.black_castled - 2 : 0;
    pos.black_castled = wc ? wc + 2 : 0;
    int wk = pos.white_king_square;
    pos.white_king_square = mirror_square[pos.black_king_square];
    pos.black_king_square = mirror_square[wk];
    pos.white_to_move ^= 1;
    rebuild_piece_list(pos);
    compute_keys(pos);
    clear_eval_cache();
}

struct Scenario {
    const char* name;
    const char* fen;
    int white_castled;
    int black_castled;
    std::initializer_list<int> moved;  // squares a move has started or ended on
};

void setup(Position& pos, const Scenario& s, int for_variant = Normal) {
    setup(pos, s.fen, for_variant);
    pos.white_castled = s.white_castled;
    pos.black_castled = s.black_castled;
    for (int sq : s.moved) pos.moved_count[sq] = 1;
}

constexpr int square(char file, int rank) { return make_square(file - 'a', rank - 1); }

const Scenario symmetry_cases[] = {
    {"initial position", START_FEN, 0, 0, {}},
    {"open game, queen out early",
     "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1", 0, 0,
     {square('d', 1), square('h', 5), square('f', 1), square('c', 4), square('e', 2), square('e', 4), square('e', 7),
      square('e', 5), square('b', 8), square('c', 6), square('g', 8), square('f', 6)}},
    {"blocked centre pawns", "rnbqkbnr/ppp1pppp/3p4/8/8/3NB3/PPPPPPPP/R2QKBNR w KQkq - 0 1", 0, 0,
     {square('b', 1), square('d', 3), square('c', 1), square('e', 3), square('d', 7), square('d', 6)}},
    {"castled on the same wing",
     "r4rk1/pp2qppp/2np1n2/2b1p3/4P3/2PP1N1P/PPB2PP1/R2Q1RK1 w - - 0 1", 1, 3,
     {square('e', 1), square('g', 1), square('h', 1), square('f', 1), square('e', 8), square('g', 8)}},
    {"king walked without castling", "r1b2rk1/ppq2ppp/2n5/3p4/3P4/2N1K3/PP3PPP/R4B1R w - - 0 1",
     0, 3, {square('e', 1), square('e', 3)}},
    {"opposite wings with pawn storms",
     "1k1r3r/ppp2p2/2n1b1p1/4p2p/P3P1P1/1PN2P2/2P4P/2KR1B1R w - - 0 1", 2, 3, {}},
    {"kings three files apart", "5rk1/5ppp/8/8/8/8/PPP5/2KR4 w - - 0 1", 2, 3, {}},
    {"pawn structure: isolated, doubled, passed",
     "4k3/p1p3pp/1p1p4/3P1P2/2P5/2P4P/P5P1/4K3 w - - 0 1", 0, 0, {}},
    {"rooks on open files and the seventh", "3r2k1/1R3ppp/p7/8/8/P7/5PPP/3R2K1 w - - 0 1", 1, 3,
     {}},
    {"minor pieces against a rook", "4k3/pp3ppp/8/3n1b2/8/8/PP3PPP/3RK3 w - - 0 1", 0, 0, {}},
    {"queen against rook", "4k3/pp3ppp/8/3r4/8/8/PP3PPP/3QK3 b - - 0 1", 0, 0, {}},
    {"two minors against rook, pawnless", "4k3/8/8/3nb3/8/8/8/3RK3 w - - 0 1", 0, 0, {}},
    {"king and two knights", "8/8/8/4k3/8/8/8/1N2K1N1 w - - 0 1", 0, 0, {}},
    {"rook and bishop against rook", "8/3r4/8/4k3/8/2B5/8/R3K3 b - - 0 1", 0, 0, {}},
    {"lone rook against two minors", "8/8/2n5/4k1b1/8/8/8/R3K3 w - - 0 1", 0, 0, {}},
};

TEST_F(Evaluation, MirroredPositionScoresTheNegationInEveryPhase) {
    Position pos = game_position();
    for (const Scenario& s : symmetry_cases)
        for (int phase : {Opening, Middlegame, Endgame}) {
            setup(pos, s);
            int score = white_view_score(pos, phase);
            mirror_position(pos);
            EXPECT_EQ(white_view_score(pos, phase), -score) << s.name << ", phase " << phase;
        }
}

TEST_F(Evaluation, InitialPositionIsLevelInEveryVariantAndPhase) {
    Position pos = game_position();
    for (int v : {Normal, Crazyhouse, Bughouse, Suicide, Losers})
        for (int phase : {Opening, Middlegame, Endgame}) {
            new_game_position(pos);
            setup(pos, START_FEN, v);
            game_phase = phase;
            EXPECT_EQ(evaluate(pos), 0) << "variant " << v << ", phase " << phase;
        }
}

// Scores worked out term by term in the comments (White's view).
struct Worked {
    const char* name;
    Scenario position;
    int phase;
    int white_score;
};

const Worked worked_cases[] = {
    // Knight b1-d3 (-10 -> +5) = +15; the d2 pawn is now blocked: -7.
    {"knight blocks d2", {"", "rnbqkbnr/pppppppp/8/8/8/3N4/PPPPPPPP/R1BQKBNR w KQkq - 0 1", 0,
      0, {square('b', 1), square('d', 3)}}, Opening, 8},
    // As above, and the queen out on h5 while c1 is unmoved: -4.
    {"queen out early", {"", "rnbqkbnr/pppppppp/8/7Q/8/3N4/PPPPPPPP/R1B1KBNR w KQkq - 0 1", 0,
      0, {square('b', 1), square('d', 3), square('d', 1), square('h', 5)}}, Opening, 4},
    // White: f2 g2 h2 100 each; Rd1 500 +5 +3 (no pawns on d); Kg1 14 +20,
    // shelter 0 on f, g, h = 842. Black: f7 g7 100 each, h6 100+1; Kg8 14
    // +20, h-file shelter one rank away -8 = 327. 842 - 327 = 515.
    {"castled kings, rook on open file", {"", "6k1/5pp1/7p/8/8/8/5PPP/3R2K1 w - - 0 1", 1, 3, {}},
     Middlegame, 515},
    // White: f2 g2 h2 passed, 100 +10 +15 each = 375; b5 100+6, weak -5,
    // isolated -3 = 98; Kg1 34. Black: a7 b7 c7 100 each (b5 stops a7 and c7
    // from being passed); Kb8 34. Wings: storm 3*(7+5+7) - 3*(7+7+7) = -6;
    // f, g, h have no black pawn: -6 -8 -6; a and c no white pawn: +6 +6.
    // 507 - 334 - 6 - 20 + 12 = 159.
    {"opposite wings", {"", "1k6/ppp5/8/1P6/8/8/5PPP/6K1 w - - 0 1", 1, 4, {}}, Middlegame, 159},
    // a2: 100, weak but on its starting rank (0), isolated -2, open file
    // -3 -5, passed 2*0+5 = 95. Kings: 0 on e1/e8, shelter -8 on three files
    // each, and they cancel.
    {"weak pawn at home", {"", "4k3/8/8/8/8/8/P7/4K3 w KQkq - 0 1", 0, 0, {}}, Opening, 95},
    // a3: 100+1, weak -3, isolated -2, open file -3 -5, passed 2*1+5 = 95.
    {"weak pawn moved", {"", "4k3/8/8/8/8/P7/8/4K3 w KQkq - 0 1", 0, 0, {}}, Opening, 95},
    // g2: 100, weak -5, isolated -3, open file -4 -8, passed +10 = 90. Ke1:
    // 0, moved -10, no pawn on its file -15, no shelter -16 * 3 = -73. Kh8: 2
    // -25 -48 = -71. Kings three files apart: White storms 3*(2+7+7) and
    // loses -6 -8 -6 on d, e, f; Black storms 3*(7+7+7) and loses -8 -6 on
    // h and the edge (g has a white pawn). 90 - 73 + 28 - (-71 + 49) = 67.
    {"kings three files apart", {"", "7k/8/8/8/8/8/6P1/4K3 w - - 0 1", 0, 0, {}}, Middlegame, 67},
    // The same with Kg8 (14 -25 -48 = -59), two files away: no wing terms.
    // 90 - 73 + 59 = 76.
    {"kings two files apart", {"", "6k1/8/8/8/8/8/6P1/4K3 w - - 0 1", 0, 0, {}}, Middlegame, 76},
    // Ra7: 500, seventh rank +12, no pawns on its file +5 +3. Kings e1, e8 0.
    {"rook on the seventh", {"", "4k3/R7/8/8/8/8/8/4K3 w - - 0 1", 0, 0, {}}, Endgame, 520},
    // e2: 100, weak at home 0, isolated -2, open file -3 -5, passed +5 = 95.
    // Ke1 moved, but its file has a pawn: -15; shelter 0 on e, -8 on d and
    // f = -31. Ke8 moved, no pawn on its file: -15 -10, shelter -24 = -49.
    {"uncastled kings", {"", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0, 0, {}}, Opening, 113},
    // White f2 (behind g3) 100 -5, g3 102, h2 100 -5 and open file -4; Kg1
    // 14 +20, g-pawn one rank further: -9 = 25. Black f7 g7 100 each; Kg8
    // 14 +20, no h-pawn -16. 313 - 218 = 95.
    {"shelter", {"", "6k1/5pp1/8/8/8/6P1/5P1P/6K1 w - - 0 1", 1, 3, {}}, Middlegame, 95},
    // a6: 100+4, weak -8, isolated -5, open file -3 -5, passed 3*4+20 = 115.
    // Kings: d4 30, d6 25.
    {"weak isolated passed pawn", {"", "8/8/P2k4/8/3K4/8/8/8 w - - 0 1", 0, 0, {}}, Endgame, 120},
    // a7: 100+5, not weak (rank 7 is not behind the empty b-file's 7),
    // passed 3*5+20 and not isolated +18 = 158; kings +5.
    {"pawn on the seventh is not weak", {"", "8/P7/3k4/8/3K4/8/8/8 w - - 0 1", 0, 0, {}}, Endgame,
     163},
    // c2: 100, weak and isolated on an open file -21, doubled -3, passed +20
    // = 96; c3: 103 -21 -3 +3*3+20 = 108; kings a1, h1 -5 each.
    {"doubled passed pawns", {"", "8/8/8/8/8/2P5/2P5/K6k w - - 0 1", 0, 0, {}}, Endgame, 204},
    // White a2 99, Nb1 300, Bc1 320; Black h6 101 -21 +23 = 103, Rh7 500.
    // Two minors for a rook with one major less: +120. Kings e4 30, h8 -5.
    {"two minors beat a rook", {"", "7k/7r/7p/8/4K3/8/P7/1NB5 w - - 0 1", 0, 0, {}}, Endgame,
     271},
};

TEST_F(Evaluation, HandWorkedOrthodoxScores) {
    Position pos = game_position();
    for (const Worked& w : worked_cases) {
        setup(pos, w.position);
        EXPECT_EQ(white_view_score(pos, w.phase), w.white_score) << w.name;
    }
}

// Pawnless endings: a drawn one scores only the kings' centralisation
// (here e4 30 against h8 -5, so 35).
TEST_F(Evaluation, EndgameDrawRules) {
    Position pos = game_position();
    struct Case {
        const char* fen;
        int white_score;
    };
    const Case cases[] = {
        {"7k/8/8/8/4K3/8/8/8 w - - 0 1", 35},                 // bare kings
        {"7k/8/8/8/4K3/8/8/1N4N1 w - - 0 1", 35},             // two knights
        {"7k/8/8/8/4K3/8/8/2B2B2 w - - 0 1", 640 + 35},       // two bishops win
        {"1n5k/8/8/8/4K3/8/8/2B5 w - - 0 1", 35},             // bishop against knight
        {"7k/8/8/8/4K3/8/8/1NB5 w - - 0 1", 620 + 35},        // bishop and knight win
        {"7k/7r/8/8/4K3/8/8/R1B5 w - - 0 1", 35},             // rook and bishop against rook
        {"7k/7r/8/8/4K3/8/8/RNB5 w - - 0 1", 1128 - 508 + 35},  // rook and two minors
        {"7k/1b6/8/8/4K3/8/8/R7 w - - 0 1", 35},              // rook against bishop
        {"7k/1bn5/8/8/4K3/8/8/R7 w - - 0 1", 35},             // rook against two minors
        {"7k/8/8/8/4K3/8/8/Q7 w - - 0 1", 900 + 35},          // queen wins
    };
    for (const Case& c : cases) {
        setup(pos, c.fen);
        EXPECT_EQ(white_view_score(pos, Endgame), c.white_score) << c.fen;
    }
}

TEST_F(Evaluation, CacheServesTheOtherSideAndOtherPhases) {
    Position pos = game_position();
    setup(pos, "6k1/5pp1/7p/8/8/8/5PPP/3R2K1 w - - 0 1");
    pos.white_castled = 1;
    pos.black_castled = 3;
    game_phase = Middlegame;
    EXPECT_EQ(evaluate(pos), 515);
    EXPECT_EQ(eval_cache_stats.hits, 0);
    pos.white_to_move = 0;
    EXPECT_EQ(evaluate(pos), -515);
    EXPECT_EQ(eval_cache_stats.hits, 1);
    // The key is the board alone: another phase gets the same answer.
    game_phase = Endgame;
    EXPECT_EQ(evaluate(pos), -515);
    EXPECT_EQ(eval_cache_stats.probes, 3);
}

TEST_F(Evaluation, GamePhase) {
    Position pos = game_position();
    struct Case {
        const char* fen;
        int white_castled, black_castled;
        int phase;
    };
    const Case cases[] = {
        {START_FEN, 0, 0, Opening},
        {"rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 0, 3, Opening},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 1, 3, Middlegame},
        {"rnbq1rk1/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w - - 0 1", 0, 0, Middlegame},
        {"rn2k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 0, 0, Middlegame},  // 11 pieces
        {"r2qk3/pppppppp/8/8/8/8/PPPPPPPP/R2QKB2 w - - 0 1", 0, 0, Middlegame},  // 7 pieces
        {"r3k3/pppppppp/8/8/8/8/PPPPPPPP/R2QKB2 w - - 0 1", 0, 0, Endgame},      // 6 pieces
    };
    for (const Case& c : cases) {
        setup(pos, c.fen);
        pos.white_castled = c.white_castled;
        pos.black_castled = c.black_castled;
        EXPECT_EQ(compute_game_phase(pos), c.phase) << c.fen;
    }
}

// ---- Crazyhouse, bughouse and losers ----------------------------------

// White Kg1 Nf3 Pe4, Black Kg8 Bb7, kings moved (castling field "-"), empty
// hands: every table and tropism value is quartered.
//   Nf3: 210 + 25>>2 (6) + knight tropism at distance 5, 2>>2 (0) = 216
//   Pe4: 100 + 45>>2 (11) + pawn tropism at distance 4, 3>>2 (0) = 111
//   Bb7: 230 + 10>>2 (2) + bishop tropism at distance 6, 2>>2 (0) = 232
//   kings 7>>2 - 7>>2 = 0; uncastled -30 + 30; king safety row 0, nothing
//   attacked: -(-5) + (-5) = 0.  216 + 111 - 232 = 95.
const char* const CRAZY_FEN = "6k1/1b6/8/8/4P3/5N2/8/6K1 w - - 0 1";

TEST_F(Evaluation, CrazyhouseWorkedScoreAndHands) {
    Position pos = game_position();
    setup(pos, CRAZY_FEN, Crazyhouse);
    EXPECT_EQ(evaluate(pos), 95);
    pos.white_to_move = 0;
    EXPECT_EQ(evaluate(pos), -95);
    pos.white_to_move = 1;

    // A knight and a pawn in White's hand (310): White's shift is 1 and Black's
    // king reads row 3. Nf3 210+12+1, Pe4 100+22+1, Bb7 232, kings 1-3,
    // safety +5-10: 107 on the board, plus the hand.
    clear_eval_cache();
    pos.white_hand_value = 310;
    EXPECT_EQ(evaluate(pos), 107 + 310);

    // The cache keeps the board part computed for the first hand seen with
    // this board; only the hand totals are fresh.
    clear_eval_cache();
    reset_search_stats(own_context());
    pos.white_hand_value = 0;
    EXPECT_EQ(evaluate(pos), 95);
    pos.white_hand_value = 310;
    EXPECT_EQ(evaluate(pos), 95 + 310);
    EXPECT_EQ(eval_cache_stats.hits, 1);
}

TEST_F(Evaluation, CrazyhouseHandShiftBoundaries) {
    Position pos = game_position();
    // White Kg1 Nf3, Black Kg8: with White's hand h the board part is
    //   Nf3 210 + 25>>s + 2>>s, kings 7>>2 - 7>>s, safety +5 + row(h/100)[0].
    struct Case {
        int hand, board_part;
    };
    const Case cases[] = {
        {200, 216 + 0 + 5 - 5},   // shift 2
        {201, 223 - 2 + 5 - 5},   // shift 1
        {699, 223 - 2 + 5 - 10},  // shift 1, row 6
        {700, 237 - 6 + 5 - 10},  // shift 0, row 7
        {1450, 237 - 6 + 5 - 20},  // row 14
        {5000, 237 - 6 + 5 - 20},  // rows stop at 14
    };
    for (const Case& c : cases) {
        setup(pos, "6k1/8/8/8/8/5N2/8/6K1 w - - 0 1", Crazyhouse);
        pos.white_hand_value = c.hand;
        EXPECT_EQ(evaluate(pos), c.board_part + c.hand) << "hand " << c.hand;
    }
    // With the switch off nothing is scaled, whatever the hands.
    hand_scaled_tropism = 0;
    setup(pos, "6k1/8/8/8/8/5N2/8/6K1 w - - 0 1", Crazyhouse);
    EXPECT_EQ(evaluate(pos), 237 + 7 - 7 + 5 - 5);
}

TEST_F(Evaluation, CrazyhouseKingSafetyRows) {
    Position pos = game_position();
    // Black's queen on g3 attacks f2, g2 and h2 beside White's Kg1.
    //   Qg3: 450 + (-30)>>2 (-8, rounded down) + queen tropism at distance
    //   2, 60>>2 (15) = 457; safety: -table[row][3] for White, -5 for Black.
    struct Case {
        int black_hand, row3;
    };
    const Case cases[] = {{0, 15}, {310, 60}, {1500, 175}};
    for (const Case& c : cases) {
        setup(pos, "6k1/8/8/8/8/6q1/8/6K1 w - - 0 1", Bughouse);
        pos.black_hand_value = -c.black_hand;
        int shift_black = c.black_hand <= 200 ? 2 : c.black_hand < 700 ? 1 : 0;
        int queen = 450 + (-30 >> shift_black) + (60 >> shift_black);
        int kings = (7 >> shift_black) - (7 >> 2);
        EXPECT_EQ(evaluate(pos), -queen + kings - c.row3 - 5 - c.black_hand)
            << "hand " << c.black_hand;
    }
}

TEST_F(Evaluation, CrazyhouseCastlingAndBlockedCentre) {
    Position pos = game_position();
    struct Case {
        const char* fen;
        int score;
    };
    const Case cases[] = {
        // CRAZY_FEN with Black's king unmoved: only White pays -30.
        {"6k1/1b6/8/8/4P3/5N2/8/6K1 w k - 0 1", 95 - 30},
        // Nd3 210+6+0 blocks Pd2 (100 + (-20)>>2 = 95): -15. Pe4 111, Bb7 232.
        {"6k1/1b6/8/8/4P3/3N4/3P4/6K1 w - - 0 1", 216 + 95 + 111 - 232 - 15},
    };
    for (const Case& c : cases) {
        setup(pos, c.fen, Crazyhouse);
        EXPECT_EQ(evaluate(pos), c.score) << c.fen;
    }
}

TEST_F(Evaluation, LosersUsesTheCrazyhouseEvaluation) {
    Position pos = game_position();
    setup(pos, CRAZY_FEN, Losers);
    EXPECT_EQ(evaluate(pos), 95);
}

// ---- Suicide ------------------------------------------------------------

TEST_F(Evaluation, SuicideKingsCountHalf) {
    Position pos = game_position();
    // Material 1000 - 1000; White's king on d4 gives 30/2, Black's on a1
    // takes away -20/2.
    setup(pos, "8/8/8/8/3K4/8/8/k7 w - - 0 1", Suicide);
    EXPECT_EQ(evaluate(pos), 15 + 10);
    // On c3 (15) a king gives 7, on b1 (-10) -5.
    setup(pos, "8/8/8/8/8/2K5/8/1k6 b - - 0 1", Suicide);
    EXPECT_EQ(evaluate(pos), -(7 + 5));
}

TEST_F(Evaluation, SuicideCaptureMovesMaterialTwice) {
    Position pos = game_position();
    setup(pos, "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", Suicide);
    // material 50 + 1000 - 1000 - 150; e4 30 against d5 30; kings -5 each.
    EXPECT_EQ(evaluate(pos), -100);
    MoveList list;
    generate_moves(pos, list);
    int capture = -1;
    for (int i = 0; i < pos.gen_count; ++i)
        if (list[i].from == square('e', 4) && list[i].to == square('d', 5)) capture = i;
    ASSERT_GE(capture, 0);
    make_move(pos, list, capture);
    EXPECT_EQ(pos.material, 200);
    // 200 + pawn on d5 (30); Black to move.
    EXPECT_EQ(evaluate(pos), -230);
    unmake_move(pos, list, capture);
    EXPECT_EQ(pos.material, -100);
}

// The losing games' fitted evaluation: its terms (White's count minus
// Black's) and their weighted sum, from the side to move's view.
TEST_F(Evaluation, LosingGameTermsAndTheirWeightedSum) {
    Position pos = game_position();
    struct Case {
        int variant;
        const char* fen;
        int left, mobility, kinds[LosingGameTerms::KINDS], pawn_ranks, tempo, lateness;
    };
    const Case cases[] = {
        // Rook (14 moves) against a pawn on d7 (2): nothing gained.
        {Suicide, "8/3p4/8/8/8/8/8/R7 w - - 0 1", 0, 12, {-1, 0, 0, 1, 0, 0}, 0, 1, 30},
        // White's pawn on b4 (2 ranks gained), Black's on c6 (1) and h4
        // (3); no captures: White has 9 moves (pawn 1, king 4, knight 4),
        // Black 14 (pawns 2, bishop 4, king 8: suicide kings may walk
        // into attack).
        {Suicide, "8/8/2p5/8/1P5p/4k3/8/3KN2b b - - 0 1", -1, 9 - 14, {-1, 1, -1, 0, 0, 0}, 2 - 4, -1, 25},
        // Losers: the kings are not counted among the pieces left; Black's
        // knight must take the queen (its one choice) where White has 22.
        {Losers, "4k3/8/8/8/8/1n6/8/Q3K3 b - - 0 1", 0, 22 - 1, {0, -1, 0, 0, 1, 0}, 0, -1, 28},
    };
    // The full board's weights, and the empty board's twice as large
    // but for the tempo: the blend is the full set's sum times (32 +
    // lateness) / 32 with the tempo's part kept.
    LosingGameWeights w;
    w.full = {3, {-7, 11, -13, 17, 19, -23}, 5, 29};
    w.empty = {6, {-14, 22, -26, 34, 38, -46}, 10, 29};
    for (const Case& c : cases) {
        setup(pos, c.fen, c.variant);
        LosingGameTerms t;
        losing_game_terms(pos, &t);
        EXPECT_EQ(t.left, c.left) << c.fen;
        EXPECT_EQ(t.mobility, c.mobility) << c.fen;
        int sum = w.full.mobility * c.mobility + w.full.pawn_ranks * c.pawn_ranks;
        for (int k = 0; k < LosingGameTerms::KINDS; ++k) {
            EXPECT_EQ(t.kinds[k], c.kinds[k]) << c.fen << " kind " << k;
            sum += w.full.kinds[k] * c.kinds[k];
        }
        EXPECT_EQ(losing_game_lateness(pos), c.lateness) << c.fen;
        sum = (sum * (32 + c.lateness) + w.full.tempo * c.tempo * 32) / 32;
        EXPECT_EQ(t.pawn_ranks, c.pawn_ranks) << c.fen;
        EXPECT_EQ(t.white_to_move, c.tempo) << c.fen;
        const LosingGameWeights* saved = losing_game_weights[c.variant == Losers];
        losing_game_weights[c.variant == Losers] = &w;
        EXPECT_EQ(evaluate_losing_game(pos), pos.white_to_move ? sum : -sum) << c.fen;
        losing_game_weights[c.variant == Losers] = saved;
    }
}

// ---- Speed test -----------------------------------------------------------

TEST_F(Evaluation, SpeedWithoutMovesPrintsRatesAndRestoresKeys) {
    Position pos = game_position();
    // White has no piece at all, so there is nothing to make and unmake.
    setup(pos, "k7/8/8/8/8/8/8/8 w - - 0 1");
    // The keys the game record knows come back, not recomputed ones.
    pos.hold_key = 0x1234;
    pos.hash_key ^= 0x5555;
    const uint32_t game_key = pos.hash_key;
    int before[BOARD_CELLS];
    std::memcpy(before, pos.board, sizeof pos.board);
    testing::internal::CaptureStdout();
    speed_command(pos);
    std::string out = testing::internal::GetCapturedStdout();
    long movegen = 0, make = -1, eval_rate = 0;
    int consumed = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "Movegen speed: %ld/s\nMake/unmake speed: %ld/s\nEval speed: %ld/s\n%n",
                          &movegen, &make, &eval_rate, &consumed),
              3)
        << out;
    EXPECT_EQ(static_cast<size_t>(consumed), out.size()) << out;
    EXPECT_GT(movegen, 0);
    EXPECT_EQ(make, 0);
    EXPECT_GT(eval_rate, 0);
    EXPECT_EQ(std::memcmp(before, pos.board, sizeof pos.board), 0);
    EXPECT_EQ(pos.hash_key, game_key);
    EXPECT_EQ(pos.hold_key, 0x1234u);
}

}  // namespace
