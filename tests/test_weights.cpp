// The evaluation's weight sets: the style chooses the set, the tuner's trial
// set scores every position as the evaluation does under the same weights,
// and the tuner's position records keep everything the evaluation reads.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/holdings.h"
#include "board/fen.h"
#include "board/position.h"
#include "board/state.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "eval/tropism.h"
#include "eval/tuning.h"
#include "eval/weights.h"
#include "frontend/config.h"
#include "frontend/loop.h"
#include "search/style.h"
#include "tools/tuning/records.h"

namespace {

// One position with the state a FEN does not carry. In the castled fields 0 means not castled;
// White uses 1 and 2 and Black the same values plus 2, as mirrored_record converts them. Both
// hands are written in capitals, and set_up turns Black's into small letters.
struct Case {
    int variant;
    const char* fen;
    int white_castled, black_castled;
    const char* moved;        // squares with a nonzero moved count, "e1 g1 ..."
    const char* white_hand;   // piece letters
    const char* black_hand;
};

// The tests loop over all of these, and the style test picks cases[2] by index, so a new entry
// belongs at the end. Between them they cover both sides to move, both variants, castled and
// uncastled kings, moved pieces, pawnless endings and hands of different sizes.
const Case cases[] = {
    {Normal, START_FEN, 0, 0, "", "", ""},
    {Normal, "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1", 0, 0,
     "d1 h5 f1 c4 e2 e4 e7 e5 b8 c6 g8 f6", "", ""},
    {Normal, "r4rk1/pp2qppp/2np1n2/2b1p3/4P3/2PP1N1P/PPB2PP1/R2Q1RK1 w - - 0 1", 1, 3, "e1 g1 h1 f1 e8 g8", "", ""},
    {Normal, "1k1r3r/ppp2p2/2n1b1p1/4p2p/P3P1P1/1PN2P2/2P4P/2KR1B1R w - - 0 1", 2, 3, "", "", ""},
    {Normal, "r1b2rk1/ppq2ppp/2n5/3p4/3P4/2N1K3/PP3PPP/R4B1R b - - 0 1", 0, 3, "e1 e3", "", ""},
    {Normal, "4k3/p1p3pp/1p1p4/3P1P2/2P5/2P4P/P5P1/4K3 w - - 0 1", 0, 0, "", "", ""},
    {Normal, "4k3/8/8/3nb3/8/8/8/3RK3 w - - 0 1", 0, 0, "", "", ""},
    {Normal, "r1bq1rk1/ppp2ppp/2n5/3np1N1/2B4Q/8/PPPP1PPP/RNB1K2R w KQ - 0 1", 0, 0, "d1 h5 f1 c4 g1 g5 e8 g8", "",
     ""},
    {Normal, "8/5pk1/8/1P2n3/8/4B1P1/5K2/8 w - - 0 1", 0, 0, "", "", ""},
    {Crazyhouse, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1", 0, 0, "", "P", "N"},
    {Crazyhouse, "r2q1rk1/ppp2ppp/2np1n2/4p3/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 b - - 0 1", 1, 3, "e1 g1 e8 g8",
     "BPP", "NP"},
    {Crazyhouse, "r4rk1/ppp2p1p/2np4/4p3/2B1P3/3P1N2/PPP2PPP/R4RK1 w - - 0 1", 1, 3, "e1 g1 e8 g8", "QRNB",
     "QNBBPPP"},
    {Crazyhouse, "rnbq1bnr/ppppkppp/8/4p3/4P3/8/PPPPKPPP/RNBQ1BNR w - - 0 1", 0, 0, "e1 e2 e8 e7", "", "P"},
};

// Brings the position and the globals that scoring reads to a known state, whatever the previous
// case left. The variant and piece values come before the board and hands that are built under
// them, the keys come after both, and the cache is emptied last so that no score from an earlier
// set-up can be returned.
void set_up(Position& pos, const Case& c) {
    variant = c.variant;
    set_piece_values(c.variant);
    for (int p = 0; p < PIECE_CODES; ++p) hand_value[p] = hand_value_default[p];
    clear_hands(pos);
    set_board_from_fen(pos, c.fen);
    std::memset(pos.moved_count, 0, sizeof pos.moved_count);
    // Steps three characters from one square to the next, over the space. At the last square m[2]
    // is the terminator, so the step is two and lands on it. For "e1 g1" the steps are 3 and 2; an
    // empty string never enters the loop.
    for (const char* m = c.moved; *m; m += m[2] ? 3 : 2)
        pos.moved_count[make_square(m[0] - 'a', m[1] - '1')] = 1;
    pos.white_castled = c.white_castled;
    pos.black_castled = c.black_castled;
    for (const char* h = c.white_hand; *h; ++h) hand_add(pos, records::piece_code(*h), 0);
    // Adding 32 turns an ASCII capital into its small letter, so "N" gives the code of a black
    // knight.
    for (const char* h = c.black_hand; *h; ++h) hand_add(pos, records::piece_code(static_cast<char>(*h + 32)), 1);
    compute_keys(pos);
    clear_eval_cache();
}

// evaluate answers from the side to move's view, so its score is negated when Black is to move;
// trial_score is compared with the result directly. The phase is passed through the global
// game_phase and stays set after the call.
int white_view_evaluation(Position& pos, int phase) {
    game_phase = phase;
    const int s = evaluate(pos);
    return pos.white_to_move ? s : -s;
}

class WeightSets : public ::testing::Test {
protected:
    void SetUp() override {
        Position& pos = game_position();
        // A small table is enough here. The size is set before alloc_eval_cache so that the
        // allocation uses it, and the capture around that call keeps anything it prints out of the
        // test output.
        ecache_entries = 4099;
        testing::internal::CaptureStdout();
        alloc_eval_cache();
        testing::internal::GetCapturedStdout();
        // The Zobrist numbers must exist before a test calls set_up, which computes keys from
        // them.
        init_zobrist(pos);
        set_configuration_defaults();
        build_tropism_tables();
    }
};

TEST_F(WeightSets, TheStyleChoosesTheSetAndTheCacheForgetsTheOther) {
    Position pos = game_position();
    EXPECT_EQ(weight_set, WeightSet::Classic);
    set_up(pos, cases[2]);
    set_trial_weights(weights_of(WeightSet::Tuned));
    // The expected tuned score comes from the trial set, not from evaluate, so the tuned weights
    // are scored before any style change and the cache is left for the classic score.
    const int tuned = trial_score(pos, Middlegame);
    const int classic = white_view_evaluation(pos, Middlegame);  // now in the cache
    // Nothing but the style changes between the evaluations, neither the position nor its key, and
    // the cache is not cleared by hand. If select_style left the classic entry in place, the next
    // evaluation would return it in place of the tuned score. The switch back checks the other
    // direction.
    select_style(StyleName::Strong);
    EXPECT_EQ(weight_set, WeightSet::Tuned);
    EXPECT_EQ(white_view_evaluation(pos, Middlegame), tuned);
    select_style(StyleName::Classic);
    EXPECT_EQ(weight_set, WeightSet::Classic);
    EXPECT_EQ(white_view_evaluation(pos, Middlegame), classic);
}

// The tuner fits the trial set: it must score as the evaluation does.
TEST_F(WeightSets, TheTrialSetScoresAsTheEvaluationUnderEachSet) {
    Position pos = game_position();
    for (WeightSet set : {WeightSet::Classic, WeightSet::Tuned}) {
        select_weight_set(set);
        set_trial_weights(weights_of(set));
        for (const Case& c : cases)
            for (int phase : {Opening, Middlegame, Endgame}) {
                // Set up again for each phase, because that clears the cache: a score stored for
                // one phase must not answer for the next.
                set_up(pos, c);
                EXPECT_EQ(trial_score(pos, phase), white_view_evaluation(pos, phase))
                    << c.fen << ", phase " << phase << ", set " << static_cast<int>(set);
            }
    }
}

// Each attack term alone, on a position worked by hand: the change it makes
// to the trial score, White's view. The material on the board sets the
// blend: 24 (a queen, rook and minor pieces each count 4, 2 and 1) is all
// middlegame, 0 all endgame.
struct AttackCase {
    const char* what;
    const char* fen;
    // Writes the weights under test into a set whose activity terms are all 0, so the change in
    // score comes from these alone.
    void (*weigh)(ActivityWeights&);
    int change;
};

// Mobility entry n worth 10 n + 1, so that no square at all still counts.
template <int N>
void by_count(int (&t)[2][N]) {
    // Both halves of the table get the same numbers, so the blend drops out and the expected
    // change needs no material count. N is deduced from the array, so one helper serves tables of
    // different lengths.
    for (int h = 0; h < 2; ++h)
        for (int n = 0; n < N; ++n) t[h][n] = 10 * n + 1;
}

// Every number is White's view, White's share minus Black's. In the first case the knight on a1
// has c2, its own pawn, and b3, which the c4 pawn attacks: none counts, so entry 0 gives 1. The
// bishop counts c3 but not b2, which the c3 pawn attacks, so one square gives 11. White's rook has
// 2 squares along the rank and 7 up the file, 91, against Black's 3 and 7, 101. The queen has 3, 7
// and 7 squares, which gives 171.
const AttackCase attack_cases[] = {
    {"knight: own piece and a square an enemy pawn attacks left out", "4k3/8/8/8/2p5/8/2P5/N3K3 w - - 0 1",
     [](ActivityWeights& a) { by_count(a.knight_mobility); }, 1},
    {"knight: an empty square counts, a rook's-file pawn attacks one square", "4k3/8/8/8/p7/8/8/N3K3 w - - 0 1",
     [](ActivityWeights& a) { by_count(a.knight_mobility); }, 11},
    {"bishop: the line ends on the enemy piece it meets", "4k3/8/8/8/8/2p5/8/B3K3 w - - 0 1",
     [](ActivityWeights& a) { by_count(a.bishop_mobility); }, 11},
    {"rook: files and ranks, both colours", "r3k3/8/8/8/8/8/8/4K2R w - - 0 1",
     [](ActivityWeights& a) { by_count(a.rook_mobility); }, 91 - 101},
    {"queen: lines and diagonals, stopped by the own king", "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1",
     [](ActivityWeights& a) { by_count(a.queen_mobility); }, 171},
    {"king attack: queen 2 squares, rook 2 squares, 16 units, blend 6 of 24", "4k3/8/8/8/8/8/8/3QKR2 w - - 0 1",
     [](ActivityWeights& a) {
         // The entry equals 100 times its index, so the score shows which index was read: 16 units
         // give 1600. The table has no endgame half, and the term counts by the middlegame share
         // alone: a queen and a rook are 6 of 24, so 400 remains.
         for (int u = 0; u < KING_ATTACK_UNITS; ++u) a.king_attack[u] = 100 * u;
     }, 1600 * 6 / 24},
    {"king attack: one attacker is not an attack", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1",
     [](ActivityWeights& a) {
         // The queen reaches d7 and d8 beside the king, so if a lone attacker counted, its units
         // would read a nonzero entry.
         for (int u = 0; u < KING_ATTACK_UNITS; ++u) a.king_attack[u] = 100 * u;
     }, 0},
    {"king attack: 60 units read the table's last entry, blend 12 of 24", "3k4/8/2QQQ3/8/8/8/8/7K b - - 0 1",
     [](ActivityWeights& a) { a.king_attack[KING_ATTACK_UNITS - 1] = 240; }, 240 * 12 / 24},
    {"bishop pair, blend 2 of 24", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1",
     [](ActivityWeights& a) {
         // Two bishops are 2 of 24, so the middlegame value counts twice and the endgame value 22
         // times: (48 + 1056) / 24 = 46. Different values in the halves show if they are swapped.
         a.bishop_pair[MG] = 24;
         a.bishop_pair[EG] = 48;
     }, (24 * 2 + 48 * 22) / 24},
    {"pawn threat: knights, not a pawn", "4k3/8/8/3n1pn1/4P2P/8/8/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.pawn_threat[MG] = a.pawn_threat[EG] = 10; }, 20},
    {"passed pawn: an own pawn ahead stops the one behind", "4k3/8/8/8/P7/8/P7/4K3 w - - 0 1",
     [](ActivityWeights& a) {
         // The index is the rank's number as players count it, from White's side for a white pawn.
         // The pawn on a4 reads entry 4 and scores 40; the one on a2 would have added 20.
         for (int r = 0; r < 8; ++r) a.passed_rank[MG][r] = a.passed_rank[EG][r] = 10 * r;
     }, 40},
    {"passed pawn: an enemy pawn ahead on the next file stops both", "4k3/8/1p6/8/8/8/P7/4K3 w - - 0 1",
     [](ActivityWeights& a) {
         // The a2 and b6 pawns stop each other. White's and Black's terms have opposite signs, but
         // these ranks are the same distance from home only in part, so a wrongly passed pair
         // would not cancel out.
         for (int r = 0; r < 8; ++r) a.passed_rank[MG][r] = a.passed_rank[EG][r] = 10 * r;
     }, 0},
    {"passed pawn: the square ahead empty or not", "4k3/8/8/8/8/2n5/P1P5/4K3 w - - 0 1",
     [](ActivityWeights& a) {
         // The a2 pawn has a3 free and reads entry 2. The c2 pawn faces the knight on c3 and adds
         // nothing; if it counted too, the sum would be 4.
         for (int r = 0; r < 8; ++r) a.passed_free[MG][r] = a.passed_free[EG][r] = r;
     }, 2},
    {"passed pawn: kings' distances to the square ahead, two ranks past the third", "7k/8/8/P7/8/8/8/K7 w - - 0 1",
     [](ActivityWeights& a) {
         // The square ahead is a6. White's king on a1 is 5 steps from it and Black's on h8 is 7,
         // and the pawn on the fifth rank is two ranks past the third, so the change is 2 * (-5 +
         // 14) = 18.
         a.passed_own_king = -1;
         a.passed_enemy_king = 2;
     }, 2 * (-5 + 2 * 7)},
    {"minor threat: a knight on a rook", "4k3/8/8/3r4/8/4N3/8/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.minor_threat[MG] = a.minor_threat[EG] = 10; }, 10},
    {"minor threat: a bishop on a queen and a rook, not on a knight", "4k3/8/1q3r2/8/3B4/2n5/8/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.minor_threat[MG] = a.minor_threat[EG] = 10; }, 20},
    {"rook threat: on the queen, not on a rook", "3qk3/8/8/8/8/8/r7/R2RK3 w - - 0 1",
     [](ActivityWeights& a) { a.rook_threat[MG] = a.rook_threat[EG] = 10; }, 10},
    {"hanging: a knight no man defends", "4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1",
     [](ActivityWeights& a) { a.hanging[MG] = a.hanging[EG] = 10; }, 10},
    {"hanging: defended by a pawn, by the king; a pawn does not hang", "8/p7/4p3/3n4/R3nk2/8/8/3RK3 w - - 0 1",
     [](ActivityWeights& a) { a.hanging[MG] = a.hanging[EG] = 10; }, 0},
    {"hanging: a white rook the knight attacks", "4k3/8/8/8/8/2n5/8/3R2K1 w - - 0 1",
     [](ActivityWeights& a) { a.hanging[MG] = a.hanging[EG] = 10; }, -10},
    {"outpost: a knight on the fifth guarded by a pawn, an enemy pawn on its own file", "4k3/3p4/8/3N4/4P3/8/8/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.knight_outpost[MG] = a.knight_outpost[EG] = 10; }, 10},
    {"outpost: an enemy pawn on the next file could attack it", "4k3/2p5/8/3N4/4P3/8/8/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.knight_outpost[MG] = a.knight_outpost[EG] = 10; }, 0},
    {"outpost: not guarded by a pawn, or on the third rank", "4k3/8/8/3N4/8/2B5/1P6/4K3 w - - 0 1",
     [](ActivityWeights& a) {
         // Both outposts are given a value because two pieces are tried at once: the knight on d5
         // has no pawn guarding it, and the bishop on c3 is guarded by b2 but stands too low.
         a.knight_outpost[MG] = a.knight_outpost[EG] = 10;
         a.bishop_outpost[MG] = a.bishop_outpost[EG] = 10;
     }, 0},
    {"outpost: a black bishop on its sixth rank", "4k3/8/8/8/1p6/2b5/8/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.bishop_outpost[MG] = a.bishop_outpost[EG] = 10; }, -10},
    {"passed pawn: a free path, not with a knight ahead", "4k3/8/8/2n5/8/8/P1P5/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.passed_path[MG][2] = a.passed_path[EG][2] = 10; }, 10},
    {"passed pawn: a path the knight does not attack", "4k3/8/8/1n6/8/8/P6P/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.passed_safe[MG][2] = a.passed_safe[EG][2] = 10; }, 10},
    {"passed pawn: own rook behind, an enemy rook behind Black's", "7R/3k4/8/P7/7p/8/8/R3K3 w - - 0 1",
     [](ActivityWeights& a) {
         // White's rook on a1 stands behind the a5 pawn and earns 10. Black's h4 pawn moves down
         // the board, so the rook on h8 is behind it, and White's score drops by 3. Unequal
         // weights show which rule applied to which pawn.
         a.passed_rook_behind[MG] = a.passed_rook_behind[EG] = 10;
         a.passed_enemy_rook_behind[MG] = a.passed_enemy_rook_behind[EG] = 3;
     }, 10 - 3},
    {"passed pawn: a rook behind another man is not behind", "4k3/8/8/P7/8/8/N7/R3K3 w - - 0 1",
     [](ActivityWeights& a) { a.passed_rook_behind[MG] = a.passed_rook_behind[EG] = 10; }, 0},
    {"unstoppable: the king outside the square", "8/8/8/P4k2/8/8/8/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.passed_unstoppable = 100; }, 100},
    {"unstoppable: the king a step from the square catches it", "8/8/8/P3k3/8/8/8/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.passed_unstoppable = 100; }, 0},
    {"unstoppable: from the second rank the double step counts", "8/8/8/8/8/8/P7/4K2k w - - 0 1",
     [](ActivityWeights& a) { a.passed_unstoppable = 100; }, 100},
    {"unstoppable: not while the enemy has a piece", "8/8/8/P4k2/8/8/8/4K2n w - - 0 1",
     [](ActivityWeights& a) { a.passed_unstoppable = 100; }, 0},
    {"unstoppable: Black's pawn, White's king far", "K7/8/8/8/8/7p/8/3k4 w - - 0 1",
     [](ActivityWeights& a) { a.passed_unstoppable = 100; }, -100},
    {"king zone: queen 2 squares, rook 2 squares", "4k3/8/8/8/8/8/8/3QKR2 w - - 0 1",
     [](ActivityWeights& a) {
         // Entry 2 is the rook's and entry 3 the queen's. Each attacks two squares by Black's
         // king, so the sum is 2 * 1 + 2 * 10 = 22.
         a.king_zone[MG][2] = a.king_zone[EG][2] = 1;
         a.king_zone[MG][3] = a.king_zone[EG][3] = 10;
     }, 22},
    {"king zone: one attacker is not an attack", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1",
     [](ActivityWeights& a) { a.king_zone[MG][3] = a.king_zone[EG][3] = 10; }, 0},
    {"safe checks: two knight checks, none where a pawn guards", "4k3/8/8/8/4N3/8/8/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.safe_check[MG][0] = a.safe_check[EG][0] = 10; }, 20},
    {"safe checks: the pawn guards both", "4k3/4p3/8/8/4N3/8/8/4K3 w - - 0 1",
     [](ActivityWeights& a) { a.safe_check[MG][0] = a.safe_check[EG][0] = 10; }, 0},
    {"safe checks: a bishop's and a rook's, by kind", "4k3/8/8/8/8/8/8/RB2K3 w - - 0 1",
     [](ActivityWeights& a) {
         // Each kind of piece gets its own decimal digit, so the sum spells out the number of
         // checks by kind. The bishop can check from g6 and the rook from a8, one each, which
         // makes 110; a knight's or queen's check would show in the units or thousands.
         for (int h = 0; h < 2; ++h) {
             a.safe_check[h][0] = 1;
             a.safe_check[h][1] = 10;
             a.safe_check[h][2] = 100;
             a.safe_check[h][3] = 1000;
         }
     }, 110},
};

// Scores each position three times: with the classic set, with the activity terms switched on but
// still 0, and with the case's weights added. The middle step proves that the switch adds nothing
// by itself, so the last difference belongs to the weights.
TEST_F(WeightSets, AttackTermsScoreAsWorkedByHand) {
    Position& pos = game_position();
    for (const AttackCase& c : attack_cases) {
        set_up(pos, {Normal, c.fen, 0, 0, "", "", ""});
        // w is a copy, and changing it has no effect on scoring until set_trial_weights is called
        // again, which is why that call follows every change. A fresh copy for each case keeps the
        // weights of one from reaching the next.
        EvalWeights w = weights_of(WeightSet::Classic);
        set_trial_weights(w);
        const int before = trial_score(pos, Middlegame);
        w.orthodox.activity.on = true;
        set_trial_weights(w);
        EXPECT_EQ(trial_score(pos, Middlegame), before) << c.what << ": the terms at 0";
        c.weigh(w.orthodox.activity);
        set_trial_weights(w);
        EXPECT_EQ(trial_score(pos, Middlegame) - before, c.change) << c.what;
    }
}

// A tapered set: each term's middlegame and endgame values blended by the
// material at the node, whatever the phase at the root. The position has
// material 9 of 24 (queen, knight, two rooks) and White's doubled c-pawns
// (each pays for the other), not passed; each case adds 24 to one value of
// the classic set tapered, so that it moves White's score by its share, 9
// in the middlegame and 15 in the endgame.
struct TaperCase {
    const char* what;
    void (*change)(OrthodoxWeights&);
    // The expected change in White's score in whole points: adding 24 to a value that one piece
    // uses gives 24 * 9 / 24 = 9 from the middlegame half or 24 * 15 / 24 = 15 from the endgame
    // half. Two pawns double it.
    int moves;
};

const TaperCase taper_cases[] = {
    {"a knight's middlegame value", [](OrthodoxWeights& o) { o.knight += 24; }, 9},
    {"a knight's endgame value", [](OrthodoxWeights& o) { o.endgame_values.knight += 24; }, 15},
    {"an endgame square value of the pawns, c2 and c3",
     [](OrthodoxWeights& o) {
         // The table is laid out with the eighth rank first and eight files to a row, so row 6
         // column 2 is c2 and row 5 column 2 is c3. Each pawn gains 15.
         o.endgame_values.pawn_table[6 * 8 + 2] += 24;
         o.endgame_values.pawn_table[5 * 8 + 2] += 24;
     }, 30},
    {"doubled pawns, middlegame weights", [](OrthodoxWeights& o) { o.middlegame.doubled += 24; }, -18},
    {"doubled pawns, endgame weights", [](OrthodoxWeights& o) { o.endgame.doubled += 24; }, -30},
    {"doubled pawns, opening weights: not read", [](OrthodoxWeights& o) { o.opening.doubled += 24; }, 0},
};

TEST_F(WeightSets, ATaperedSetBlendsByTheMaterialAtTheNode) {
    Position& pos = game_position();
    set_up(pos, {Normal, "r3k2r/1p6/8/8/8/2P5/2P5/3QK1N1 w - - 0 1", 0, 0, "", "", ""});
    EvalWeights w = weights_of(WeightSet::Classic);
    taper(w.orthodox);
    set_trial_weights(w);
    const int before = trial_score(pos, Middlegame);
    // The middlegame score is the reference, so the other two root phases must give exactly the
    // same number.
    for (int phase : {Opening, Endgame}) EXPECT_EQ(trial_score(pos, phase), before) << "root phase " << phase;
    for (const TaperCase& c : taper_cases) {
        // Each case changes its own copy of the tapered set; changing w itself would add the cases
        // up.
        EvalWeights changed = w;
        c.change(changed.orthodox);
        set_trial_weights(changed);
        EXPECT_EQ(trial_score(pos, Middlegame) - before, c.moves) << c.what;
    }
}

// The pawnless endings that cannot be won score as the endgame phase
// scores them, and the others do not.
TEST_F(WeightSets, ATaperedSetKeepsTheDrawnEndings) {
    Position& pos = game_position();
    EvalWeights w = weights_of(WeightSet::Classic);
    // Copied before taper runs, so this set still scores by the phase passed to it and supplies
    // the endgame score that the tapered set has to match.
    const EvalWeights root_phase = w;
    taper(w.orthodox);
    // The endings are a rook against a knight and bishop, a bishop against a knight, and a rook
    // and knight against the same. The tapered set is asked for the Middlegame phase on purpose:
    // the drawn endings must be recognised from the material, not from the root phase.
    for (const char* fen : {"4k3/8/8/3nb3/8/8/8/3RK3 w - - 0 1", "4k3/8/8/3n4/8/8/8/3BK3 w - - 0 1",
                            "4k3/8/8/3nr3/8/8/8/3RK1N1 w - - 0 1"}) {
        set_up(pos, {Normal, fen, 0, 0, "", "", ""});
        set_trial_weights(root_phase);
        const int endgame = trial_score(pos, Endgame);
        set_trial_weights(w);
        EXPECT_EQ(trial_score(pos, Middlegame), endgame) << fen;
    }
    set_up(pos, {Normal, "4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1", 0, 0, "", "", ""});
    set_trial_weights(w);
    // The queen and rook also have no pawns, so a rule that looked only for missing pawns would
    // bring this score down towards a draw.
    EXPECT_GT(trial_score(pos, Middlegame), 300) << "a queen against a rook is no draw by rule";
}

TEST_F(WeightSets, ARecordKeepsWhatTheEvaluationReads) {
    // A reference and not a copy, since the record functions take no position and work on the game
    // position itself.
    Position& pos = game_position();
    select_weight_set(WeightSet::Tuned);
    for (const Case& c : cases) {
        set_up(pos, c);
        // The phase is worked out once and used for both evaluations, so a difference can come
        // only from what the record failed to keep.
        const int phase = compute_game_phase(pos);
        const int before = white_view_evaluation(pos, phase);
        const std::string line = records::position_line() + "0.5";
        // Wipes the board and hands before the record is read back, so anything the line leaves
        // out cannot survive from set_up and hide the loss.
        new_game_position(pos);
        clear_hands(pos);
        EXPECT_EQ(records::set_up_line(line.c_str()), 0.5);
        // The restored position should have the same key, so without this the cache could return
        // the first score and the comparison would prove nothing.
        clear_eval_cache();
        EXPECT_EQ(white_view_evaluation(pos, phase), before) << line;
        // Writing the restored position out again must give the same text, which also catches
        // fields that this evaluation happens not to notice.
        EXPECT_EQ(records::position_line() + "0.5", line);
    }
}

// The record of the same position with the board flipped top to bottom and
// the colours, side to move, castling and hands swapped.
std::string mirrored_record(const std::string& line) {
    // Each width in the sscanf format is one less than its buffer, which leaves room for the
    // terminator.
    char var[16], placement[100], side[4], whand[64], bhand[64];
    int wc, bc;
    unsigned long long moved;
    std::sscanf(line.c_str(), "%15s %99s %3s %d %d %llx %63s %63s", var, placement, side, &wc, &bc, &moved,
                whand, bhand);
    std::string ranks[8], p = placement;
    // Cuts the placement at its slashes, so ranks[0] is the eighth rank. The last rank has no
    // slash after it: find returns npos, substr then takes the whole rest, and p becomes empty.
    for (int r = 0; r < 8; ++r) {
        const size_t slash = p.find('/');
        ranks[r] = p.substr(0, slash);
        p = slash == std::string::npos ? "" : p.substr(slash + 1);
    }
    auto swap_case = [](std::string t) {
        // Flipping bit 32 changes the case of an ASCII letter. The isalpha check leaves the digits
        // for empty squares alone, and the cast is needed because isalpha is undefined for
        // negative values.
        for (char& c : t)
            if (std::isalpha(static_cast<unsigned char>(c))) c = static_cast<char>(c ^ 32);
        return t;
    };
    std::string flipped;
    // Writes the first rank first, with a slash after each rank but the last. The files keep their
    // order, so this is a flip from top to bottom and not a rotation.
    for (int r = 7; r >= 0; --r) flipped += swap_case(ranks[r]) + (r ? "/" : "");
    unsigned long long flipped_moved = 0;
    // Each rank is one byte of the mask. Byte r moves to place 7 - r with its bits in the same
    // order, so the file is kept: 0x10 in the lowest byte becomes 0x10 in the highest.
    for (int r = 0; r < 8; ++r) flipped_moved |= ((moved >> (r * 8)) & 0xff) << ((7 - r) * 8);
    char out[400];
    // The castled codes change sides by 2, and 0 stays 0 because it means not castled for both.
    // White 2 and Black 3 become White 1 and Black 4. The hands trade places and letter case
    // together.
    std::snprintf(out, sizeof out, "%s %s %s %d %d %llx %s %s 0.5", var, flipped.c_str(), side[0] == 'w' ? "b" : "w",
                  bc ? bc - 2 : 0, wc ? wc + 2 : 0, flipped_moved, swap_case(bhand).c_str(), swap_case(whand).c_str());
    return out;
}

TEST_F(WeightSets, TheTunedSetScoresTheMirroredPositionAsTheNegation) {
    Position& pos = game_position();
    select_weight_set(WeightSet::Tuned);
    for (const Case& c : cases)
        for (int phase : {Opening, Middlegame, Endgame}) {
            // The end of each pass leaves the mirrored position on the board, so the original is
            // set up again for every phase.
            set_up(pos, c);
            const int score = white_view_evaluation(pos, phase);
            const std::string mirror = mirrored_record(records::position_line());
            records::set_up_line(mirror.c_str());
            // set_up has cleared the cache once, but the score just taken is in it again, so it is
            // emptied before the mirrored position is evaluated.
            clear_eval_cache();
            EXPECT_EQ(white_view_evaluation(pos, phase), -score) << mirror << ", phase " << phase;
        }
}

}  // namespace

namespace {

// What the tuned set's crazyhouse king safety by drops adds to White's
// score, apart from every other term: the trial set with and without it.
int drop_threat_share(const char* fen, const char* white_hand, const char* black_hand) {
    Position& pos = game_position();
    const Case c{Crazyhouse, fen, 0, 0, "", white_hand, black_hand};
    EvalWeights without = weights_of(WeightSet::Tuned);
    // Empty braces set every drop weight to zero, so the two sets differ in this term alone and
    // the difference between their scores is its share. Positive means good for White.
    without.crazyhouse.drop_threats = DropThreatWeights{};
    set_up(pos, c);
    set_trial_weights(weights_of(WeightSet::Tuned));
    const int with_threats = trial_score(pos, Middlegame);
    set_trial_weights(without);
    return with_threats - trial_score(pos, Middlegame);
}

class DropThreats : public WeightSets {};

TEST_F(DropThreats, TheKingPaysForWhatTheOpponentCanDropNextToIt) {
    // Kings behind three pawns; e2 (e7) is a knight check no piece guards,
    // the squares beside the king are empty and unguarded.
    const char* open = "6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1";
    // A rook on e1 guards e2 and f1 (e8: e7 and f8).
    const char* rooks = "4r1k1/5ppp/8/8/8/8/5PPP/4R1K1 w - - 0 1";
    // Nothing in hand, nothing to fear.
    EXPECT_EQ(drop_threat_share(open, "", ""), 0);
    // The letter is Black's knight, in capitals as set_up expects. White's king is the one in
    // danger, so the share is negative, and the comparisons below read a smaller danger as a
    // greater number.
    const int black_knight = drop_threat_share(open, "", "N");
    EXPECT_LT(black_knight, 0);
    // Colours swapped, the same with the other sign.
    EXPECT_EQ(drop_threat_share(open, "N", ""), -black_knight);
    // A guarded check square and a guarded hole weigh less.
    EXPECT_GT(drop_threat_share(rooks, "", "N"), black_knight);
    // A pawn in hand has no check here: what differs is the guarded hole.
    EXPECT_GT(drop_threat_share(rooks, "", "P"), drop_threat_share(open, "", "P"));
    // A missing shield pawn costs more.
    EXPECT_LT(drop_threat_share("6k1/5ppp/8/8/8/7P/5PP1/6K1 w - - 0 1", "", "P"),
              drop_threat_share(open, "", "P"));
}

TEST_F(DropThreats, TheClassicSetHasNone) {
    const DropThreatWeights& d = weights_of(WeightSet::Classic).crazyhouse.drop_threats;
    // Only the scale is checked, not the other weights of the group.
    EXPECT_EQ(d.scale, 0);
}

}  // namespace
