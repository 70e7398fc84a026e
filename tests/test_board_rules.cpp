// Move generation order and variant rules, make/unmake bookkeeping, attacks,
// legality and repetition.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/record.h"
#include "board_helpers.h"
#include "frontend/loop.h"

using namespace board_test;
using Texts = std::vector<std::string>;

namespace {

// It has no move counters. A test that needs a count other than zero sets fifty_count after
// set_up.
const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Makes the generated move with this text at the current ply.
void play(Position& pos, const std::string& text) {
    // The move is looked up among the generated ones, so its capture, en passant and castling
    // fields are filled in as the generator does it. Legality is not checked, and the move stays
    // made: ply goes up by one with each call.
    Move m = generated_move(pos, text);
    EXPECT_FALSE(is_null_move(m)) << text;
    // EXPECT_FALSE records the failure but does not leave the function, so this test keeps a null
    // move from being made on the board.
    if (!is_null_move(m)) make_one_move(pos, m);
}

// False has two meanings here: the move was not generated, or it was and left the king attacked.
// Callers that must tell them apart check the generated list first.
bool legal_after_make(Position& pos, const std::string& text) {
    Move m = generated_move(pos, text);
    if (is_null_move(m)) return false;
    make_one_move(pos, m);
    // The question is put while the move stands on the board, since legality is judged on the
    // position it leads to. Unmaking has to come after it.
    bool legal = move_was_legal(pos, &m, 0);
    unmake_one_move(pos, m);
    return legal;
}

bool has(const Texts& moves, const std::string& text) {
    for (const std::string& m : moves)
        if (m == text) return true;
    return false;
}

// The drops keep the order in which they were generated, which the tests of drop order rely on. A
// drop is known by the @ in second place; the size test guards that index.
Texts drops_of(const Texts& moves) {
    Texts out;
    for (const std::string& m : moves)
        if (m.size() > 1 && m[1] == '@') out.push_back(m);
    return out;
}

}  // namespace

// ---- Generation order and variant decisions ---------------------------------

TEST(MoveGen, InitialPositionOrder) {
    Position pos = game_position();
    set_up(pos, Normal, START);
    // Pieces are walked from a1 along each rank and then upwards, so the knights on b1 and g1 come
    // before the pawns. The other pieces of the first rank are shut in and add nothing.
    Texts expected = {"b1a3", "b1c3", "g1f3", "g1h3"};
    for (char f = 'a'; f <= 'h'; ++f) {
        expected.push_back(std::string{f, '2', f, '3'});
        expected.push_back(std::string{f, '2', f, '4'});
    }
    EXPECT_EQ(generated_texts(pos), expected);
    EXPECT_EQ(pos.king_capture_found, 0);
}

TEST(MoveGen, OrderFollowsSlotsAndDirections) {
    Position pos = game_position();
    struct Case {
        const char* fen;
        Texts moves;
    };
    // The order within the expected lists matters, not just their content. Slots follow the
    // squares from a1 upwards, so Black's pawn on d5 comes before its king on h8, and a sliding
    // piece finishes one direction before it starts the next.
    const Case cases[] = {
        // King steps, then castling king side before queen side.
        {"4k3/8/8/8/8/8/8/R3K2R w KQ -",
         {"a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "a1b1", "a1c1", "a1d1", "e1f2",
          "e1d2", "e1e2", "e1f1", "e1d1", "e1g1", "e1c1", "h1h2", "h1h3", "h1h4", "h1h5", "h1h6",
          "h1h7", "h1h8", "h1g1", "h1f1"}},
        {"7k/8/8/8/3N4/8/8/K7 w - -",
         {"a1b2", "a1a2", "a1b1", "d4b5", "d4f3", "d4f5", "d4b3", "d4c6", "d4e2", "d4e6", "d4c2"}},
        {"k7/8/8/8/3B4/8/8/K7 w - -",
         {"a1b2", "a1a2", "a1b1", "d4e5", "d4f6", "d4g7", "d4h8", "d4c3", "d4b2", "d4c5", "d4b6",
          "d4a7", "d4e3", "d4f2", "d4g1"}},
        // Pawns: push, then the capture on +13 before +11 (black: -13 first).
        {"7k/8/8/2p1p3/3P4/8/8/K7 w - -", {"a1b2", "a1a2", "a1b1", "d4d5", "d4e5", "d4c5"}},
        {"7k/8/8/3p4/2P1P3/8/8/K7 b - -", {"d5d4", "d5c4", "d5e4", "h8g7", "h8h7", "h8g8"}},
    };
    for (const Case& c : cases) {
        set_up(pos, Normal, c.fen);
        EXPECT_EQ(generated_texts(pos), c.moves) << c.fen;
    }
}

TEST(MoveGen, CapturesOnlyModeKeepsPromotionPushesOutsideSuicide) {
    Position pos = game_position();
    set_up(pos, Normal, "k7/4P3/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(generated_texts(pos, CapturesOnly), (Texts{"e7e8q", "e7e8r", "e7e8b", "e7e8n"}));
    // Suicide: a capture elsewhere leaves only captures, no promotion push.
    set_up(pos, Suicide, "k7/4P3/8/1p6/8/8/8/1R2K3 w - -");
    // The pawn on e7 could promote, but b1 takes b5, so the whole list shrinks to that capture
    // even though the generator was not asked for captures alone. captures_forced tells the caller
    // that this happened.
    EXPECT_EQ(generated_texts(pos), (Texts{"b1b5"}));
    EXPECT_EQ(pos.captures_forced, 1);
}

TEST(MoveGen, SuicideWithoutCaptureGivesEverythingAndKingPromotion) {
    Position& pos = game_position();
    set_up(pos, Suicide, "k7/4P3/8/8/8/8/8/1R2K3 w - -");
    Texts moves = generated_texts(pos);
    // The rook has seven moves up the file, one to the left and two to the right, the king has
    // five and the pawn five promotions: 10 + 5 + 5 = 20. The pawn stands on the highest square
    // and so fills the last five entries.
    EXPECT_EQ(moves.size(), 20u);
    EXPECT_EQ(pos.captures_forced, 0);
    Texts promotions(moves.end() - 5, moves.end());
    EXPECT_EQ(promotions, (Texts{"e7e8q", "e7e8r", "e7e8b", "e7e8n", "e7e8k"}));
}

TEST(MoveGen, KingCaptureIsFlaggedNotListedExceptInSuicide) {
    Position pos = game_position();
    // White is to move while its rook already attacks e8, so Black's last move left the king in
    // check. The flag reports that instead of a move that takes a king.
    set_up(pos, Normal, "4k3/8/8/8/8/8/8/4RK2 w - -");
    Texts moves = generated_texts(pos);
    EXPECT_EQ(pos.king_capture_found, 1);
    EXPECT_FALSE(has(moves, "e1e8"));
    // A capturing promotion onto the king is flagged the same way.
    set_up(pos, Crazyhouse, "3k4/4P3/8/8/8/8/8/K7 w - -");
    moves = generated_texts(pos);
    EXPECT_EQ(pos.king_capture_found, 1);
    EXPECT_FALSE(has(moves, "e7d8q"));
    set_up(pos, Suicide, "4k3/8/8/8/8/8/8/4RK2 w - -");
    // In Suicide the king is an ordinary piece. Taking it is a capture like any other, and being
    // the only one it is also forced.
    EXPECT_EQ(generated_texts(pos), (Texts{"e1e8"}));
    EXPECT_EQ(pos.king_capture_found, 0);
}

TEST(MoveGen, DropsFollowPieceMovesInSquareOrder) {
    Position pos = game_position();
    set_up(pos, Crazyhouse, "4k3/8/8/8/8/8/8/4K3 w - -", "P", "");
    Texts moves = generated_texts(pos);
    Texts expected = {"e1f2", "e1d2", "e1e2", "e1f1", "e1d1"};
    for (char r = '2'; r <= '7'; ++r)
        for (char f = 'a'; f <= 'h'; ++f) expected.push_back(std::string{'P', '@', f, r});
    EXPECT_EQ(moves, expected);
    // A drop takes nothing, so a hand adds no moves in this mode, and the bare king has no
    // captures either.
    EXPECT_TRUE(generated_texts(pos, CapturesOnly).empty());

    // Per square: pawn (not on ranks 1 and 8), knight, bishop, rook, queen.
    for (int v : {Crazyhouse, Bughouse}) {
        // The hand is given in the order qrbnp, yet the drops come out as n, b, r, q on each
        // first-rank square: the order belongs to the generator, not to the hand.
        set_up(pos, v, "4k3/8/8/8/8/8/8/4K3 b - -", "", "qrbnp");
        Texts drops = drops_of(generated_texts(pos));
        // ASSERT rather than EXPECT, because the next check builds a range of nine entries and
        // would run past the end of a shorter list.
        ASSERT_GE(drops.size(), 9u);
        EXPECT_EQ(Texts(drops.begin(), drops.begin() + 9),
                  (Texts{"n@a1", "b@a1", "r@a1", "q@a1", "n@b1", "b@b1", "r@b1", "q@b1", "n@c1"}));
        // Two kings leave 62 free squares for each of the four pieces. Both stand on ranks closed
        // to pawns, so all 6 * 8 = 48 pawn squares are free: 248 + 48 = 296.
        EXPECT_EQ(drops.size(), 4u * 62 + 48);
    }
    // Variants without drops ignore a hand.
    for (int v : {Normal, Suicide, Losers}) {
        set_up(pos, v, "4k3/8/8/8/8/8/8/4K3 w - -", "QRBNP", "");
        EXPECT_TRUE(drops_of(generated_texts(pos)).empty()) << v;
    }
}

TEST(MoveGen, NoDropIntoAFullPieceList) {
    Position pos = game_position();
    // The board holds 8 + 24 + 24 + 5 = 61 pieces and three squares are free, but the piece list
    // has no slot left. Without the king there are 60, and one drop fits on any of the four free
    // squares.
    const char* full = "rnbqkbnr/pppppppp/pppppppp/pppppppp/PPPPPPPP/PPPPPPPP/PPPPPPPP/RNBQK3 w - -";
    set_up(pos, Crazyhouse, full, "N", "");
    EXPECT_EQ(pos.piece_count, MAX_PIECES);
    EXPECT_TRUE(drops_of(generated_texts(pos)).empty());
    set_up(pos, Crazyhouse, "rnbqkbnr/pppppppp/pppppppp/pppppppp/PPPPPPPP/PPPPPPPP/PPPPPPPP/RNBQ4 w - -",
           "N", "");
    EXPECT_EQ(drops_of(generated_texts(pos)), (Texts{"N@e1", "N@f1", "N@g1", "N@h1"}));
}

TEST(MoveGen, EnPassantAfterDoubleStep) {
    Position pos = game_position();
    set_up(pos, Normal, "rnbqkbnr/pppppppp/8/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq -");
    play(pos, "d7d5");
    // The square stored is the one passed over, d6, and not d5 where the pawn now stands.
    EXPECT_EQ(pos.ep_square, make_square(3, 5));
    Move m = generated_move(pos, "e5d6");
    EXPECT_EQ(m.ep, 1);
    // The target square d6 is empty, so the captured pawn has to come from the en passant case and
    // not from the board at the target.
    EXPECT_EQ(m.captured, BlackPawn);
    EXPECT_EQ(m.promoted, 0);
    // A set-up en-passant square with no pawn to take gives no capture.
    set_up(pos, Normal, "4k3/8/8/4P3/8/8/8/4K3 w - d6");
    EXPECT_FALSE(has(generated_texts(pos), "e5d6"));
}

TEST(MoveGen, CastlingIsGeneratedAndCheckedAfterTheMove) {
    Position pos = game_position();
    struct Case {
        const char* fen;
        const char* move;
        bool legal;
    };
    // The generator lists castling although the king starts on, crosses or lands on an attacked
    // square; the test after the move rejects it. In the fifth row the rook on b8 attacks b1,
    // which the rook crosses but the king does not, so castling stands.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/5r2/4K2R w K -", "e1g1", false},    // f1 attacked
        {"4k3/8/8/8/8/7b/8/4K2R w K -", "e1g1", false},     // f1 attacked by a bishop
        {"4k3/8/8/8/8/8/6r1/4K2R w K -", "e1g1", false},    // into check
        {"4k3/8/8/8/4r3/8/8/4K2R w K -", "e1g1", false},    // out of check
        {"1r2k3/8/8/8/8/8/8/R3K3 w Q -", "e1c1", true},     // only b1 attacked
        {"r3k3/8/8/8/8/8/8/4K3 b q -", "e8c8", true},
        {"r3k3/8/8/8/8/8/8/3RK3 b q -", "e8c8", false},     // d8 attacked
    };
    for (const Case& c : cases) {
        set_up(pos, Normal, c.fen);
        // This comes first so that a false result below means the move was rejected, and not that
        // it was missing from the list.
        EXPECT_TRUE(has(generated_texts(pos), c.move)) << c.fen;
        EXPECT_EQ(legal_after_make(pos, c.move), c.legal) << c.fen;
    }
    // A rook that moved and came back, or a captured one, gives no right.
    set_up(pos, Normal, "4k3/8/8/8/8/8/8/4K2R w K -");
    // After these four plies the board is the one set up above, so the lost right cannot be seen
    // from where king and rook stand. It has to come from the history of moves.
    play(pos, "h1h2");
    play(pos, "e8d8");
    play(pos, "h2h1");
    play(pos, "d8e8");
    EXPECT_FALSE(has(generated_texts(pos), "e1g1"));
    // Suicide generates castling and never rejects it.
    set_up(pos, Suicide, "4k3/8/8/8/8/5r2/8/4K2R w K -");
    EXPECT_TRUE(legal_after_make(pos, "e1g1"));
}

// ---- Make and unmake ----------------------------------------------------------

TEST(MakeMove, PawnAndPieceMovesSetEnPassantAndFiftyCount) {
    Position pos = game_position();
    set_up(pos, Normal, START);
    // Starting from 5 makes the reset by the pawn move visible; from 0 the check would pass
    // without one.
    pos.fifty_count = 5;
    play(pos, "e2e4");
    // 54 is e3, the square the pawn passed over. Rows are 12 apart: g1 is 32, two rows up adds 24
    // and two files to the left takes off 2.
    EXPECT_EQ(pos.ep_square, 54);
    EXPECT_EQ(pos.fifty_count, 0);
    play(pos, "g8f6");
    EXPECT_EQ(pos.ep_square, 0);
    EXPECT_EQ(pos.fifty_count, 1);
    EXPECT_EQ(pos.ply, 2);
    EXPECT_EQ(pos.white_to_move, 1);
}

TEST(MakeMove, CastlingMovesKingAndRook) {
    Position pos = game_position();
    set_up(pos, Normal, "4k3/8/8/8/8/8/8/4K2R w K -");
    const Move m = generated_move(pos, "e1g1");
    make_one_move(pos, m);
    EXPECT_EQ(pos.board[E1], Empty);
    EXPECT_EQ(pos.board[H1], Empty);
    EXPECT_EQ(pos.board[G1], WhiteKing);
    EXPECT_EQ(pos.board[F1], WhiteRook);
    EXPECT_EQ(pos.white_castled, 1);
    EXPECT_EQ(pos.white_king_square, 32);
    // Castling counts as a move on all four squares, for the rook's two as well as the king's.
    // Unmaking must take each count back, or later castling rights would be judged on a wrong
    // history.
    for (int sq : {E1, F1, G1, H1}) EXPECT_EQ(pos.moved_count[sq], 1) << sq;
    unmake_one_move(pos, m);
    EXPECT_EQ(pos.white_castled, 0);
    EXPECT_EQ(pos.board[H1], WhiteRook);
    EXPECT_EQ(pos.board[E1], WhiteKing);
    EXPECT_EQ(pos.white_king_square, E1);
    for (int sq : {E1, F1, G1, H1}) EXPECT_EQ(pos.moved_count[sq], 0) << sq;
}

TEST(MakeMove, CapturesCreditTheCapturerByVariant) {
    Position pos = game_position();
    struct Case {
        int variant;
        const char* fen;
        const char* move;
        int white_pawns_in_hand;
        int hand_gain;
        int material_gain;
    };
    const char* bishop_takes = "4k3/5p2/8/8/2B5/8/8/4K3 w - -";
    const char* takes_promoted = "4k3/8/8/3q~4/8/8/8/3RK3 w - -";
    const char* en_passant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
    // Material is seen from White's side and includes what the capture adds to its hand. In
    // Crazyhouse a pawn gives 100 for Black's loss and 100 for the hand, 200 together; Bughouse
    // counts the same but puts nothing in White's own hand. The promoted queen gives 450 for the
    // loss plus 100 for the pawn it becomes, 550. Losers and Suicide raise the hand value yet
    // leave it out of material.
    const Case cases[] = {
        {Crazyhouse, bishop_takes, "c4f7", 1, 100, 200},
        {Bughouse, bishop_takes, "c4f7", 0, 100, 200},
        {Losers, bishop_takes, "c4f7", 0, 100, 100},
        {Suicide, bishop_takes, "c4f7", 0, 100, 100},
        {Normal, bishop_takes, "c4f7", 0, 0, 100},
        // A promoted queen goes back to the hand as a pawn.
        {Crazyhouse, takes_promoted, "d1d5", 1, 100, 550},
        {Normal, en_passant, "e5d6", 0, 0, 100},
        {Crazyhouse, en_passant, "e5d6", 1, 100, 200},
    };
    for (const Case& c : cases) {
        set_up(pos, c.variant, c.fen);
        const int material_before = pos.material;
        const Move m = generated_move(pos, c.move);
        make_one_move(pos, m);
        std::string what = std::string(c.fen) + " " + c.move + " variant " + std::to_string(c.variant);
        EXPECT_EQ(pos.holdings[0][WhitePawn], c.white_pawns_in_hand) << what;
        EXPECT_EQ(pos.holdings[0][WhiteQueen], 0) << what;
        // The hand key mixes in one number for each piece and count, here one pawn, and equals the
        // start value when the hand is empty.
        EXPECT_EQ(pos.hold_key, c.white_pawns_in_hand ? HOLD_KEY_START ^ zobrist[WhitePawn][1] : HOLD_KEY_START)
            << what;
        EXPECT_EQ(pos.white_hand_value, c.hand_gain) << what;
        EXPECT_EQ(pos.black_hand_value, 0) << what;
        EXPECT_EQ(pos.material - material_before, c.material_gain) << what;
        unmake_one_move(pos, m);
        EXPECT_EQ(pos.material, material_before) << what;
        EXPECT_EQ(pos.hold_key, HOLD_KEY_START) << what;
    }
}

TEST(MakeMove, DropTakesAFreeSlotAndCountsAsAQuietPly) {
    Position pos = game_position();
    set_up(pos, Crazyhouse, "4k3/8/8/8/8/8/8/4K3 w - -", "N", "");
    pos.fifty_count = 3;
    const int material_before = pos.material;
    const Move m = generated_move(pos, "N@e5");
    make_one_move(pos, m);
    EXPECT_EQ(pos.board[make_square(4, 4)], WhiteKnight);
    EXPECT_EQ(pos.piece_count, 3);
    EXPECT_EQ(pos.holdings[0][WhiteKnight], 0);
    // The hand value is a running balance, so it can go below zero: the drop books the knight out
    // of it. Material stays the same because the knight only moves from hand to board.
    EXPECT_EQ(pos.white_hand_value, -210);
    EXPECT_EQ(pos.material, material_before);
    EXPECT_EQ(pos.fifty_count, 4);
    EXPECT_EQ(pos.hold_key, HOLD_KEY_START);
    EXPECT_TRUE(piece_list_matches_board(pos));
    unmake_one_move(pos, m);
    EXPECT_EQ(pos.holdings[0][WhiteKnight], 1);
    // The number for a count of one knight must be back in the key, or the same position would
    // have another hand key after a drop was searched.
    EXPECT_EQ(pos.hold_key, HOLD_KEY_START ^ zobrist[WhiteKnight][1]);
    EXPECT_EQ(pos.piece_count, 2);
}

TEST(MakeMove, GameMoveTakenBackAfterARebuild) {
    Position pos = game_position();
    // The front end rebuilds the piece list after each game move, so the
    // captured piece's old slot may belong to another piece by the time the
    // move is taken back.
    for (int v : {Normal, Crazyhouse}) {
        set_up(pos, v, "4k3/5p2/8/8/2B5/8/8/R3K3 w - -");
        const Move m = generated_move(pos, "c4f7");
        make_one_move(pos, m);
        // The undo record is copied before the rebuild and put back after it, with ply at 1,
        // because unmaking steps back to ply 0 and reads slot 0. The old slot numbers in it no
        // longer need to fit the rebuilt list, so the taken pawn has to find a place without
        // overwriting another piece.
        const MoveUndo record = pos.undo_stack[0];
        rebuild_piece_list(pos);
        pos.ply = 1;
        pos.undo_stack[0] = record;
        unmake_one_move(pos, m);
        EXPECT_TRUE(piece_list_matches_board(pos)) << v;
        EXPECT_EQ(pos.board[make_square(5, 6)], BlackPawn);
        EXPECT_EQ(pos.board[make_square(2, 3)], WhiteBishop);
        EXPECT_EQ(pos.hold_key, HOLD_KEY_START);
    }
}

TEST(MakeMove, SuicidePromotionToKing) {
    Position pos = game_position();
    set_up(pos, Suicide, "8/P7/8/8/8/8/8/k6K w - -");
    const Move m = generated_move(pos, "a7a8k");
    make_one_move(pos, m);
    EXPECT_EQ(pos.board[A8], WhiteKing);
    // The tracked king square stays with the king on h1; the promoted one is just another piece on
    // the board. Unmaking therefore has no king square to restore.
    EXPECT_EQ(pos.white_king_square, H1);
    unmake_one_move(pos, m);
    EXPECT_EQ(pos.board[make_square(0, 6)], WhitePawn);
    EXPECT_EQ(pos.board[A8], Empty);
}

// ---- Attacks, check and legality ----------------------------------------------

TEST(Attacks, PawnsKingsAndBlockedLines) {
    Position pos = game_position();
    struct Case {
        const char* fen;
        const char* square;
        int by_white;
        int attacked;
    };
    // The third value picks the attacking side and says nothing about who is to move. Pawns attack
    // diagonally forwards, so the square in front and those behind give 0. The first piece on a
    // line is itself attacked, but it shields what lies beyond: with a pawn on a3 the rook on a1
    // reaches a2 and not a4.
    const Case cases[] = {
        {"4k3/8/8/8/3P4/8/8/4K3 w - -", "c5", 1, 1},
        {"4k3/8/8/8/3P4/8/8/4K3 w - -", "e5", 1, 1},
        {"4k3/8/8/8/3P4/8/8/4K3 w - -", "d5", 1, 0},
        {"4k3/8/8/8/3P4/8/8/4K3 w - -", "c3", 1, 0},
        {"4k3/8/8/3p4/8/8/8/4K3 w - -", "c4", 0, 1},
        {"4k3/8/8/3p4/8/8/8/4K3 w - -", "e4", 0, 1},
        {"4k3/8/8/3p4/8/8/8/4K3 w - -", "e6", 0, 0},
        {"8/8/4k3/8/4K3/8/8/8 w - -", "e5", 1, 1},
        {"8/8/4k3/8/4K3/8/8/8 w - -", "e5", 0, 1},
        {"4k3/8/8/8/8/p7/8/R3K3 w - -", "a4", 1, 0},
        {"4k3/8/8/8/8/p7/8/R3K3 w - -", "a2", 1, 1},
        {"4k3/8/8/8/8/8/8/B3K3 w - -", "h8", 1, 1},
        {"4k3/8/8/8/8/2P5/8/B3K3 w - -", "h8", 1, 0},
        {"4k3/8/8/8/8/8/8/Q3K3 w - -", "a8", 1, 1},
        {"4k3/8/8/8/8/8/8/N3K3 w - -", "b3", 1, 1},
        {"4k3/8/8/8/8/8/8/N3K3 w - -", "b2", 1, 0},
    };
    for (const Case& c : cases) {
        set_up(pos, Normal, c.fen);
        // Turns text into file and rank counted from zero: c5 becomes file 2 and rank 4.
        int sq = make_square(c.square[0] - 'a', c.square[1] - '1');
        EXPECT_EQ(square_attacked(pos, sq, c.by_white), c.attacked) << c.fen << " " << c.square;
    }
}

TEST(Legal, CountsOnlyMovesThatKeepTheKingSafeAndLeavesThePosition) {
    Position pos = game_position();
    struct Case {
        const char* fen;
        int legal;
    };
    // Stalemate and mate both count 0, so a caller needs the check test to tell them apart. In the
    // first row the king has d1, f1, e2 and f2, while its own knight blocks d2.
    const Case cases[] = {
        {"4k3/8/8/8/1b6/8/3N4/4K3 w - -", 4},   // king moves only: the knight is pinned
        {"7k/5Q2/6K1/8/8/8/8/8 b - -", 0},      // stalemate
        {"R6k/8/7K/8/8/8/8/8 b - -", 0},        // mate
        {"R6k/8/8/8/8/8/8/7K b - -", 2},        // check with two replies
    };
    for (const Case& c : cases) {
        set_up(pos, Normal, c.fen);
        const uint32_t key = pos.hash_key;
        MoveList list;
        generate_moves(pos, list);
        const int n = pos.gen_count;
        EXPECT_EQ(count_legal_moves(pos, list, n), c.legal) << c.fen;
        // The last argument is a limit at which counting stops: four legal moves still give 1, and
        // none gives 0.
        EXPECT_EQ(count_legal_moves(pos, list, n, 1), c.legal > 0 ? 1 : 0) << c.fen;
        EXPECT_EQ(side_has_legal_move(pos), c.legal > 0) << c.fen;
        EXPECT_EQ(pos.hash_key, key);
        EXPECT_EQ(pos.ply, 0);
    }
}

TEST(Attacks, CheckAndLegalityBySuicideRules) {
    Position pos = game_position();
    set_up(pos, Normal, "4k3/8/8/8/8/8/8/4RK2 b - -");
    EXPECT_EQ(side_in_check(pos), 1);
    // On e7 the king is still on the rook's file, so the check remains; d7 leaves it. Suicide
    // knows no check and accepts both.
    EXPECT_FALSE(legal_after_make(pos, "e8e7"));
    EXPECT_TRUE(legal_after_make(pos, "e8d7"));
    set_up(pos, Suicide, "4k3/8/8/8/8/8/8/4RK2 b - -");
    EXPECT_EQ(side_in_check(pos), 0);
    EXPECT_TRUE(legal_after_make(pos, "e8e7"));
    // The castling code is 7 where White's king-side castling carries 1. A code that does not
    // belong to the move must give illegal and not slip through as a legal default.
    Move odd = {E1, G1, Empty, 0, 7, 0};
    set_up(pos, Normal, "4k3/8/8/8/8/8/8/4K2R w K -");
    EXPECT_EQ(move_was_legal(pos, &odd, 0), 0);
}

// ---- Repetition ------------------------------------------------------------------

namespace {

// A game record with the root of a search as its last position, and the
// keys the search keeps for its line below that root (at ply 1).
struct SearchLine {
    std::unique_ptr<GameRecord> record = std::make_unique<GameRecord>();
    // Indexed by ply. The line starts at ply 1, so the first move fills entry 2; the root's own
    // key is in the record, not here.
    uint32_t keys[MAX_PLY + 1] = {};

    // All three methods work on the shared position, so this call has to come first and two lines
    // cannot be in use at once. Ply is set to 1 before the first move, which fixes where the keys
    // go.
    void start_at(const char* fen) {
        Position& pos = game_position();
        set_up(pos, Normal, fen);
        pos.ply = 1;
        restart_record(*record, pos);
    }
    void play_line(const Texts& line) {
        Position& pos = game_position();
        for (const std::string& m : line) {
            play(pos, m);
            // play has already raised ply, so this stores the key of the position reached, not of
            // the one left.
            keys[pos.ply] = pos.hash_key;
        }
    }
    int drawn() const {
        const Position& pos = game_position();
        return is_draw_by_repetition(pos, *record, pos.ply, keys);
    }
};

}  // namespace

TEST(Repetition, SearchLineReturningToTheRoot) {
    // It has to be a reference: the line plays on the shared position, and the fifty_count set
    // below must reach drawn(), which a copy would prevent.
    Position& pos = game_position();
    SearchLine line;
    line.start_at(START);
    line.play_line({"g1f3", "g8f6", "f3g1"});
    EXPECT_EQ(pos.fifty_count, 3);
    EXPECT_EQ(line.drawn(), 0);
    line.play_line({"f6g8"});
    EXPECT_EQ(pos.ply, 5);
    // Coming back to the root once is enough within a search, while positions of the game need two
    // earlier occurrences.
    EXPECT_EQ(line.drawn(), 1);
    // Below four quiet plies nothing counts, whatever the history holds.
    pos.fifty_count = 3;
    EXPECT_EQ(line.drawn(), 0);
}

TEST(Repetition, GamePositionsNeedTwoEarlierOccurrences) {
    Position pos = game_position();
    set_up(pos, Normal, START);
    // The game: the start position occurs at entries 0 and 4, and once more
    // now at the root (entry 8).
    const uint32_t start_key = pos.hash_key;
    const Texts shuffle = {"g1f3", "g8f6", "f3g1", "f6g8"};
    auto record = std::make_unique<GameRecord>();
    record_position(*record, pos, 0);
    int k = 0;
    for (int round = 0; round < 2; ++round)
        for (const std::string& m : shuffle) {
            play(pos, m);
            record_position(*record, pos, ++k);
        }
    EXPECT_EQ(pos.hash_key, start_key);
    record->ply = 8;
    pos.fifty_count = 8;
    // Ply 1 is the root itself, so there are no search keys to look at and a null pointer will do.
    // Looking back 8 plies from entry 8 reaches both 4 and 0.
    EXPECT_EQ(is_draw_by_repetition(pos, *record, 1, nullptr), 1);
    // One earlier occurrence in the game is not enough.
    record->keys[0] = 12345;
    EXPECT_EQ(is_draw_by_repetition(pos, *record, 1, nullptr), 0);
}

TEST(Repetition, APositionRepeatsOnlyWithTheSameCastlingRights) {
    Position pos = game_position();
    // The rook leaves h8 and comes back: the board is the start's again, but
    // Black can no longer castle, so the start does not count towards a
    // threefold repetition (interfaces forfeit such a claim).
    set_up(pos, Normal, "4k2r/8/8/8/8/8/8/4K3 w k - 0 1");
    const uint32_t start_key = pos.hash_key;
    const Texts shuffle = {"e1d1", "h8g8", "d1e1", "g8h8"};
    auto record = std::make_unique<GameRecord>();
    record_position(*record, pos, 0);
    int k = 0;
    auto play_round = [&] {
        for (const std::string& m : shuffle) {
            play(pos, m);
            record_position(*record, pos, ++k);
        }
    };
    play_round();
    play_round();
    // The key is the same with and without the castling right, so comparing keys alone would count
    // entry 0 as well.
    EXPECT_EQ(pos.hash_key, start_key);
    record->ply = k;
    pos.fifty_count = k;
    // At entry 8 the equal boards are entries 0 and 4, but Black could still castle at 0, so one
    // counts. After the third round entries 4 and 8 both match entry 12, and the draw is there.
    EXPECT_EQ(is_draw_by_repetition(pos, *record, 1, nullptr), 0);
    play_round();
    record->ply = k;
    pos.fifty_count = k;
    EXPECT_EQ(is_draw_by_repetition(pos, *record, 1, nullptr), 1);
}

TEST(Repetition, NeverReadsOutsideTheHistory) {
    Position& pos = game_position();
    set_up(pos, Normal, START);
    auto record = std::make_unique<GameRecord>();
    for (int k = 0; k < MAX_GAME_PLY; ++k) record->keys[k] = k;
    const uint32_t line[MAX_PLY + 1] = {};
    // The game ply runs from an empty history to beyond its end, and a fifty_count of 1000 asks
    // for more plies than the line or a short game holds. The look back must be cut to what
    // exists, and finds no draw because the stored keys all differ from each other.
    for (int gp : {0, 1, 300, MAX_GAME_PLY - 1, MAX_GAME_PLY + 50}) {
        for (int p : {0, 1, 2, 99}) {
            record->ply = gp;
            pos.fifty_count = 1000;
            EXPECT_EQ(is_draw_by_repetition(pos, *record, p, line), 0) << gp << " " << p;
        }
    }
}
