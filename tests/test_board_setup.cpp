// Keys, FEN and edit-mode set-up, and the hand (holding command, hand
// operations), including malformed input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/fen.h"
#include "board/holdings.h"
#include "board_helpers.h"
#include "frontend/loop.h"

using namespace board_test;

namespace {

// START ends after the en-passant field: it has no hand and no counters. Reading it therefore
// leaves the hands as they were, which one of the tests below relies on.
const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Expects a name such as "e2" and checks neither its length nor its range. "e2" gives
// make_square(4, 1), which is cell 42, and "e3" is cell 54, because one rank up adds 12 cells.
int sq_of(const char* name) { return make_square(name[0] - 'a', name[1] - '1'); }

// Builds the key the long way, over every cell, with the border and the empty squares included. It
// equals hash_key only when that key is freshly computed or when every move since has been taken
// back, because a move leaves the terms of the empty squares alone.
uint32_t full_board_key(Position& pos) {
    uint32_t k = HASH_KEY_START;
    for (int sq = 0; sq < BOARD_CELLS; ++sq) k ^= zobrist[pos.board[sq]][sq];
    return k;
}

}  // namespace

TEST(Keys, GeneratorAndRecomputation) {
    Position pos = game_position();
    set_up(pos, Normal, START);
    // Keys of the fixed generator seeded with 1234, pinned: the first two
    // outputs make zobrist[0][0]; any change to the generator or to the
    // order the table is filled in moves these.
    EXPECT_EQ(zobrist[0][0], 0x0fe400d5u);
    EXPECT_EQ(zobrist[WhitePawn][sq_of("e2")], 0x12634a9fu);
    EXPECT_EQ(zobrist[BlackKing][sq_of("e8")], 0x25a7024bu);
    // Bits 15 and 31 are clear in every key, as each half of a key is one generator output below
    // 0x8000. Wider outputs would show up here even in entries whose values are not pinned.
    for (int row = 0; row < ZOBRIST_ROWS; ++row)
        for (int sq = 0; sq < BOARD_CELLS; ++sq) ASSERT_EQ(zobrist[row][sq] & 0x80008000u, 0u);

    new_game_position(pos);
    compute_keys(pos);
    // The sum and the pinned value are both needed. A change to the table or to HASH_KEY_START
    // would move both sides of the sum alike, and only the fixed number below would notice.
    EXPECT_EQ(pos.hash_key, full_board_key(pos));
    EXPECT_EQ(pos.hash_key, 0xfc0ff371u);
    EXPECT_EQ(pos.hold_key, 0xc0ffee00u);
    // Moves key only the pieces that leave and arrive, never the empty squares.
    const uint32_t start_key = pos.hash_key;
    const Move m = generated_move(pos, "e2e4");
    make_one_move(pos, m);
    // The difference is exactly two pawn terms, so neither the side to move nor the en-passant
    // square has a term in the key. Positions that differ only in those have the same hash_key.
    EXPECT_EQ(pos.hash_key, start_key ^ zobrist[WhitePawn][sq_of("e2")] ^ zobrist[WhitePawn][sq_of("e4")]);
    unmake_one_move(pos, m);
    EXPECT_EQ(pos.hash_key, full_board_key(pos));
    EXPECT_EQ(pos.hold_key, 0xc0ffee00u);
}

TEST(Setup, FenFields) {
    Position pos = game_position();
    set_up(pos, Normal, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
    EXPECT_EQ(pos.white_to_move, 0);
    EXPECT_EQ(pos.ep_square, 54);
    // The loader expresses castling rights through moved_count: 0 on the squares of a king and
    // rook that may still castle, 1 where the right is gone.
    for (const char* s : {"e1", "h1", "a1", "e8", "h8", "a8"}) EXPECT_EQ(pos.moved_count[sq_of(s)], 0) << s;
    EXPECT_EQ(pos.white_king_square, E1);
    EXPECT_EQ(pos.black_king_square, E8);
    EXPECT_EQ(pos.piece_count, 32);

    set_up(pos, Normal, "r3k2r/8/8/8/8/8/8/R3K2R w - -");
    for (const char* s : {"e1", "h1", "a1", "e8", "h8", "a8"}) EXPECT_EQ(pos.moved_count[sq_of(s)], 1) << s;
    // K needs e1 and h1 unmoved and q needs e8 and a8, so just the a1 and h8 rooks count as moved.
    // A king keeps its 0 while one right of its side is left.
    set_up(pos, Normal, "r3k2r/8/8/8/8/8/8/R3K2R w Kq -");
    for (const char* s : {"e1", "h1", "e8", "a8"}) EXPECT_EQ(pos.moved_count[sq_of(s)], 0) << s;
    for (const char* s : {"a1", "h8"}) EXPECT_EQ(pos.moved_count[sq_of(s)], 1) << s;
}

TEST(Setup, EditModePlacement) {
    Position pos = game_position();
    set_up(pos, Normal, START);
    clear_board(pos);
    EXPECT_EQ(pos.piece_count, 0);
    // The number gives the colour (0 white, 1 black), so a lower-case letter does not make the
    // piece black. The result is the cell written, or 0 for a square off the board, as with i2 and
    // a9 below; no real square has the number 0.
    EXPECT_EQ(edit_place_piece(pos, 0, 'k', 'e', '2'), 42);
    EXPECT_EQ(pos.board[42], WhiteKing);
    EXPECT_EQ(pos.white_king_square, 42);
    EXPECT_EQ(edit_place_piece(pos, 1, 'q', 'a', '8'), A8);
    EXPECT_EQ(pos.board[A8], BlackQueen);
    edit_place_piece(pos, 0, 'x', 'e', '2');
    EXPECT_EQ(pos.board[42], Empty);
    EXPECT_EQ(edit_place_piece(pos, 0, 'k', 'i', '2'), 0);
    EXPECT_EQ(edit_place_piece(pos, 0, 'k', 'a', '9'), 0);
    // As leaving edit mode does: the piece list and the keys anew.
    rebuild_piece_list(pos);
    compute_keys(pos);
    EXPECT_TRUE(piece_list_matches_board(pos));
    // Only the queen on a8 is left: 'x' wiped the king from e2, and the two placements off the
    // board added nothing.
    EXPECT_EQ(pos.piece_count, 1);
    // A second king placed and removed again leaves the king square on the
    // king that stays, once the piece list is rebuilt.
    edit_place_piece(pos, 0, 'k', 'e', '1');
    edit_place_piece(pos, 0, 'k', 'd', '4');
    edit_place_piece(pos, 0, 'x', 'd', '4');
    rebuild_piece_list(pos);
    EXPECT_EQ(pos.white_king_square, E1);
}

TEST(Setup, PromotedFlagsFollowSquares) {
    Position pos = game_position();
    // '~' marks a promoted piece; the mark survives a rebuild that changes
    // the slot numbers, and a new set-up forgets it.
    set_up(pos, Crazyhouse, "4k3/8/8/3Q~4/8/8/8/R3K3 w - -");
    const int d5 = sq_of("d5");
    // piece_promoted is indexed by slot, not by square, so each look-up has to go through
    // piece_slot.
    EXPECT_EQ(pos.piece_promoted[pos.piece_slot[d5]], 1);
    EXPECT_EQ(pos.piece_promoted[pos.piece_slot[A1]], 0);
    const int old_slot = pos.piece_slot[d5];
    // Writing to the board directly leaves the piece list out of step until rebuild_piece_list
    // runs. The rebuild numbers the slots afresh, so the flag has to be carried over by square;
    // carried by slot number, it would end up on the wrong piece or on none.
    pos.board[A1] = Empty;
    rebuild_piece_list(pos);
    EXPECT_NE(pos.piece_slot[d5], old_slot);
    EXPECT_EQ(pos.piece_promoted[pos.piece_slot[d5]], 1);
    set_board_from_fen(pos, "4k3/8/8/3Q4/8/8/8/R3K3 w - -");
    EXPECT_EQ(pos.piece_promoted[pos.piece_slot[d5]], 0);
}

TEST(Setup, MalformedFenStaysInsideTheBoard) {
    Position pos = game_position();
    const char* texts[] = {
        "",
        "    ",
        "8/8/8/8/8/8/8/8",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq z9",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq a1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/pppppppp/PPPPPPPP w - -",
        "rnbqkbnrrr/pppppppp9/8/8/8/8/PPPPPPPP/RNBQKBNRKKKK w KQkq -",
        "99999999/99/9/9/9/9/9/9/9/9 w - -",
        "////////////////////////////// w - -",
        "qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQKQQQ w - -",
        "hello world this is not a position",
        "~~~~/~Q~/[[[]]] w - -",
    };
    // Each text starts from START, so nothing left by the one before can affect it. A return of 0
    // means the text was not well formed, and a missing en-passant field is enough for that. The
    // loader still leaves some position behind, which is why the list, the count and the
    // en-passant square are checked as well.
    for (const char* t : texts) {
        set_up(pos, Normal, START);
        EXPECT_EQ(set_board_from_fen(pos, t), 0) << "'" << t << "'";
        EXPECT_TRUE(piece_list_matches_board(pos)) << t;
        // One of the texts puts a piece on all 64 squares, and the count must stay within
        // MAX_PIECES even then. In the next check 0 stands for no en-passant square, so "a1" and
        // "z9" must not get through.
        EXPECT_LE(pos.piece_count, MAX_PIECES) << t;
        EXPECT_TRUE(pos.ep_square == 0 || rank_of[pos.ep_square] == 3 || rank_of[pos.ep_square] == 6) << t;
        // The position must stay playable without reading outside arrays.
        compute_keys(pos);
        legal_move_count(pos);
    }
}

TEST(Setup, FenHandIsReadInEitherFormAndNeverPlaced) {
    Position pos = game_position();
    set_up(pos, Crazyhouse, START);
    int start_board[BOARD_CELLS];
    std::memcpy(start_board, pos.board, sizeof pos.board);
    // The counts each text must give. "/NNQp" means two knights and a queen for White and one pawn
    // for Black: in a FEN hand the letter case decides the colour, whereas in the holding command
    // the bracket does.
    struct Case {
        const char* fen;
        int white_knights, black_knights, white_queens, black_pawns;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[Nn] w KQkq - 0 1", 1, 1, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/NNQp w KQkq - 0 1", 2, 0, 1, 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[Qppn] w KQkq -", 0, 1, 1, 2},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[-] w KQkq -", 0, 0, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq -", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Both hands hold rooks beforehand. A FEN hand that was merely added to the old one, or a
        // "[-]" or bare "/" that left the old one in place, would then fail the rook sum below.
        parse_holding_command(pos, "holding [RR] [rr]");
        EXPECT_EQ(set_board_from_fen(pos, c.fen), 1) << c.fen;
        EXPECT_EQ(std::memcmp(start_board, pos.board, sizeof pos.board), 0) << c.fen;
        EXPECT_EQ(pos.white_to_move, 1);
        EXPECT_EQ(pos.moved_count[E1], 0);
        EXPECT_EQ(pos.holdings[0][WhiteKnight], c.white_knights) << c.fen;
        EXPECT_EQ(pos.holdings[1][BlackKnight], c.black_knights) << c.fen;
        EXPECT_EQ(pos.holdings[0][WhiteQueen], c.white_queens) << c.fen;
        EXPECT_EQ(pos.holdings[1][BlackPawn], c.black_pawns) << c.fen;
        EXPECT_EQ(pos.holdings[0][WhiteRook] + pos.holdings[1][BlackRook], 0) << c.fen;
        EXPECT_EQ(pos.hold_key, hold_key_of_hands(pos)) << c.fen;
        EXPECT_TRUE(piece_list_matches_board(pos));
    }
    // Without a hand the hands stay; a later holding command replaces them.
    parse_holding_command(pos, "holding [R] []");
    set_board_from_fen(pos, START);
    EXPECT_EQ(pos.holdings[0][WhiteRook], 1);
    set_board_from_fen(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R[Nn] w KQkq - 0 1");
    parse_holding_command(pos, "holding [] [q]");
    EXPECT_EQ(pos.holdings[0][WhiteKnight], 0);
    EXPECT_EQ(pos.holdings[1][BlackQueen], 1);
    // A short last rank does not let the hand letters onto the board.
    set_board_from_fen(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN[Qn] w KQkq -");
    // RNBQKBN fills a1 to g1 only. A reader that carried on past the bracket would put the Q of
    // the hand on h1.
    EXPECT_EQ(pos.board[H1], Empty);
    EXPECT_EQ(pos.holdings[0][WhiteQueen], 1);
    EXPECT_TRUE(piece_list_matches_board(pos));
    // Where nothing is dropped the hand means nothing and is not taken.
    set_up(pos, Normal, START);
    set_board_from_fen(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[Nn] w KQkq - 0 1");
    EXPECT_EQ(pos.holdings[0][WhiteKnight], 0);
}

// The strict reading (UCI's position fen) refuses what the lenient one
// skips, with the first reason; the two agree on what a sound text holds.
TEST(Setup, StrictFenReadingNamesTheFirstFault) {
    Position& pos = game_position();
    // The strict reader takes a hand in brackets only. "/Nn", which the lenient reader accepts, is
    // refused here as a rank that is not 8 squares. An empty hand "[-]" passes even in a variant
    // without drops.
    struct Case {
        int variant;
        const char* fen;
        const char* reason;  // nullptr: accepted
    } cases[] = {
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr},
        {Crazyhouse, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R[Nn-] w KQkq -", nullptr},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[-] w KQkq -", nullptr},
        {Normal, "", "the FEN is empty"},
        {Crazyhouse, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/Nn w KQkq -", "a rank of the board is not 8 squares"},
        {Normal, "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "the board holds a character that is no piece"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq -", "a rank of the board is longer than 8 squares"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -", "the board does not have 8 ranks of 8 squares"},
        {Crazyhouse, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ~~KBNR w KQkq -", "a promotion mark follows no piece"},
        {Crazyhouse, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[Nk] w KQkq -", "the hand holds a letter that is no piece"},
        {Crazyhouse, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[N]n w KQkq -", "the hand has no closing bracket"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[N] w KQkq -", "a hand of pieces in a variant without drops"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq -", "the side to move is not w or b"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx -", "the castling field is not made of K, Q, k and q"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4", "the en-passant square is not a square of the third or sixth rank"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x", "the halfmove clock is not a number"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 -1", "the move number is not a number"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 x", "text after the FEN"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNP w KQkq -", "a pawn stands on the first or last rank"},
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w KQkq -", "each side needs exactly one king"},
        {Suicide, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w - -", nullptr},
        {Crazyhouse, "kqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQKQQQ w - -", "too many pieces"},
    };
    for (const Case& c : cases) {
        // read_checked_fen gets no variant argument, so it judges by the one set_up has just
        // selected. The hand [N] is refused under Normal, and two white kings pass under Suicide;
        // without this call first, a case would be read by the rules of the one before.
        set_up(pos, c.variant, START);
        CheckedFen f;
        const char* reason = read_checked_fen(c.fen, f);
        // When a refusal was expected and none came, the comparison is made with the text
        // "(accepted)", so the failure message says what happened.
        if (!c.reason) EXPECT_EQ(reason, nullptr) << c.fen << ": " << reason;
        else EXPECT_STREQ(reason ? reason : "(accepted)", c.reason) << c.fen;
    }
    // Rights the board cannot have and an en-passant square no pawn passed
    // are dropped; the rest is set up as the lenient reading sets it up.
    set_up(pos, Crazyhouse, START);
    CheckedFen f;
    // White has a rook on h1 but none on a1, and Black has one on a8 but none on h8, so KQkq
    // shrinks to "Kq". The square d6 stays because White is to move and a black pawn stands on d5,
    // just beyond it.
    ASSERT_EQ(read_checked_fen("r3k3/8/8/3pP3/8/8/8/4K2R[Qq] w KQkq d6 250 9", f), nullptr);
    EXPECT_STREQ(f.castling, "Kq");
    EXPECT_STREQ(f.ep, "d6");
    set_board_from_checked_fen(pos, f);
    // The clock of 250 is held at 100 on this path, whereas the lenient reader turns an overlong
    // number into 1000.
    EXPECT_EQ(pos.fifty_count, 100);
    EXPECT_EQ(pos.ep_square, make_square(3, 5));
    EXPECT_EQ(pos.holdings[0][WhiteQueen], 1);
    EXPECT_EQ(pos.holdings[1][BlackQueen], 1);
    // The rights come back as a set of bits: 1 is White's king side and 8 is Black's queen side,
    // the two that "Kq" names.
    EXPECT_EQ(castling_rights(pos), 1 | 8);
    EXPECT_TRUE(piece_list_matches_board(pos));
    // With White to move the square would have to lie on the sixth rank, so d3 is well written but
    // impossible. It becomes "-" and the text is still accepted, unlike e4 in the table above,
    // which is on neither of the two ranks and is refused.
    ASSERT_EQ(read_checked_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d3", f), nullptr);
    EXPECT_STREQ(f.ep, "-");
}

TEST(Setup, DropFromAFenHandIsLegal) {
    Position pos = game_position();
    set_up(pos, Crazyhouse, START);
    set_board_from_fen(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R[Nn] w KQkq - 0 1");
    compute_keys(pos);
    Move m;
    ASSERT_EQ(match_input_move(pos, "N@d5", &m), 1);
    // In a drop, promoted holds the piece that leaves the hand, in the colour of the side to move.
    EXPECT_EQ(m.promoted, WhiteKnight);
}

TEST(Setup, HalfMoveFieldGivesTheFiftyCount) {
    Position pos = game_position();
    struct Case {
        const char* fen;
        int fifty;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 37 60", 37},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - bm Kd2; id \"x\";", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - -5 1", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 12x 1", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999 1", 1000},
    };
    for (const Case& c : cases) {
        set_up(pos, Normal, START);
        // The leftover count of 95 shows that a missing or unreadable field sets the count to 0
        // and does not keep the old value. The field must be digits throughout, so "12x" gives 0
        // and not 12. The twenty digits of the last case are too many for an int, and the result
        // is held at 1000.
        pos.fifty_count = 95;
        set_board_from_fen(pos, c.fen);
        EXPECT_EQ(pos.fifty_count, c.fifty) << c.fen;
    }
}

TEST(Setup, EnPassantFieldNeedsThePawnThatJustPassed) {
    Position pos = game_position();
    // With Black to move, e3 stands only if e3 and e2 are both empty and a white pawn is on e4.
    // With White to move, d6 likewise needs the black pawn on d5. Each refused text breaks one of
    // these conditions or names the rank that goes with the other side to move.
    struct Case {
        const char* fen;
        const char* ep;  // "" when refused
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", "e3"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "d6"},
        {"4k3/8/8/8/3pP3/4N3/8/4K3 b - e3", ""},  // a knight on the square
        {"4k3/8/8/8/3pP3/8/4N3/4K3 b - e3", ""},  // the pawn's start square taken
        {"4k3/8/8/8/3p4/8/8/4K3 b - e3", ""},     // no pawn passed
        {"4k3/8/8/8/3pP3/8/8/4K3 w - e3", ""},    // the side that moved
        {"4k3/8/8/3pP3/8/8/8/4K3 b - d6", ""},    // the side that moved
        {"4k3/8/8/8/3pp3/8/8/4K3 b - e3", ""},    // the pawn is not the enemy's
    };
    for (const Case& c : cases) {
        set_up(pos, Normal, START);
        set_board_from_fen(pos, c.fen);
        const int expected = c.ep[0] ? sq_of(c.ep) : 0;
        EXPECT_EQ(pos.ep_square, expected) << c.fen;
    }
    // The position of the report: the knight no longer vanishes and the
    // count stays the same however often it is walked.
    set_up(pos, Normal, "4k3/8/8/8/3pP3/4N3/8/4K3 b - e3");
    // The black king has five moves (d8, f8, d7, e7, f7) and the d4 pawn has two: d3 and the
    // ordinary capture of the knight on e3. The second call would differ if counting the moves had
    // altered the position.
    EXPECT_EQ(legal_move_count(pos), 7);
    EXPECT_EQ(legal_move_count(pos), 7);
}

TEST(Setup, SurplusKingsAreFoundOutsideSuicide) {
    Position pos = game_position();
    // This text has black kings on a8 and h1, and the next has white kings on a8 and a1, so both
    // colours are covered. The same board passes under Suicide, where the king is an ordinary
    // piece and a side may have several.
    set_up(pos, Normal, "k7/8/8/8/8/8/R7/n2K3k b - -");
    EXPECT_TRUE(has_surplus_king(pos));
    set_up(pos, Crazyhouse, "K7/8/8/8/8/8/8/K6k w - -");
    EXPECT_TRUE(has_surplus_king(pos));
    set_up(pos, Normal, START);
    EXPECT_FALSE(has_surplus_king(pos));
    set_up(pos, Suicide, "k7/8/8/8/8/8/R7/n2K3k b - -");
    EXPECT_FALSE(has_surplus_king(pos));
}

// ---- Holdings ---------------------------------------------------------------

namespace {

// The nth piece of a kind is keyed by column n of its row, so two knights XOR columns 1 and 2. One
// piece more or less therefore changes the key by a single term, and column 0 is not used.
uint32_t key_of(std::initializer_list<std::pair<int, int>> pieces) {
    uint32_t k = HOLD_KEY_START;
    for (auto [code, count] : pieces)
        for (int n = 1; n <= count; ++n) k ^= zobrist[code][n];
    return k;
}

// The counts are tested before the key, because a count past HAND_LIMIT has no column in the key
// table to compare with.
bool hands_consistent(Position& pos) {
    for (int h = 0; h < 2; ++h)
        for (int p = 0; p < 16; ++p)
            if (pos.holdings[h][p] < 0 || pos.holdings[h][p] > HAND_LIMIT) return false;
    return pos.hold_key == hold_key_of_hands(pos);
}

}  // namespace

TEST(Holdings, HoldingCommand) {
    Position pos = game_position();
    set_up(pos, Crazyhouse, START);
    // Planted so that the reset shows: the holding command sets both hand values to 0 and does not
    // add up the pieces it reads. hand_add, by contrast, does move these totals.
    pos.white_hand_value = 500;
    parse_holding_command(pos, "holding [PNN] [q]");
    EXPECT_EQ(pos.holdings[0][WhitePawn], 1);
    EXPECT_EQ(pos.holdings[0][WhiteKnight], 2);
    EXPECT_EQ(pos.holdings[1][BlackQueen], 1);
    EXPECT_EQ(pos.hold_key, key_of({{WhitePawn, 1}, {WhiteKnight, 2}, {BlackQueen, 1}}));
    EXPECT_EQ(pos.white_hand_value, 0);
    EXPECT_EQ(pos.black_hand_value, 0);
    const uint32_t first = pos.hold_key;

    // Letter case never decides the colour: the first bracket is white's.
    parse_holding_command(pos, "holding [pnn] [Q]");
    EXPECT_EQ(pos.hold_key, first);
    EXPECT_EQ(pos.holdings[0][WhiteKnight], 2);

    parse_holding_command(pos, "holding [] []");
    EXPECT_EQ(pos.hold_key, HOLD_KEY_START);
    for (int p = 0; p < 16; ++p) EXPECT_EQ(pos.holdings[0][p] + pos.holdings[1][p], 0);

    // Anything but a piece letter ends the command.
    parse_holding_command(pos, "holding [PK] [q]");
    // K cannot be held, so reading stops there. The P before it has already counted, and the
    // second bracket is not reached, which leaves Black without a queen.
    EXPECT_EQ(pos.holdings[0][WhitePawn], 1);
    EXPECT_EQ(pos.holdings[1][BlackQueen], 0);
    EXPECT_EQ(pos.hold_key, key_of({{WhitePawn, 1}}));
}

TEST(Holdings, JunkAndHugeLinesStayWithinTheKeyTable) {
    Position pos = game_position();
    std::string huge = "holding [" + std::string(250, 'P') + "] [" + std::string(250, 'q') + "]";
    // huge must stay the last entry, because the checks after the loop read the hands that it
    // leaves behind.
    const std::string lines[] = {
        "holding", "holding [", "holding ]]][[[", "holding [P", "holding [QQQ]", "holding [\x01\xff] [Q]",
        "holding [P N] [q]", "holding [PP][bb]", huge,
    };
    for (const std::string& line : lines) {
        set_up(pos, Crazyhouse, START);
        parse_holding_command(pos, line.c_str());
        EXPECT_TRUE(hands_consistent(pos)) << line;
    }
    // White was offered 250 pawns and Black 250 queens, so equal counts show that both hands are
    // cut at the same number.
    EXPECT_EQ(pos.holdings[0][WhitePawn], pos.holdings[1][BlackQueen]);
    EXPECT_GT(pos.holdings[0][WhitePawn], 16);
    // Capturing every piece of a full board, plus a trial piece of the
    // partner logic, still finds a key column.
    EXPECT_LE(pos.holdings[0][WhitePawn] + MAX_PIECES + 1, HAND_LIMIT);
    set_up(pos, Crazyhouse, "qqqqkqqq/qqqqqqqq/qqqqqqqq/8/8/QQQQQQQQ/QQQQQQQQ/QQQQKQQQ w - -");
    parse_holding_command(pos, ("holding [" + std::string(250, 'Q') + "] []").c_str());
    // Counting the moves plays captures on a board crowded with queens while White's hand is
    // already filled to the cap. Once they are taken back, the counts and the key must still
    // agree.
    legal_move_count(pos);
    EXPECT_TRUE(hands_consistent(pos));
}

TEST(Holdings, HandOperationsUndoEachOther) {
    Position pos = game_position();
    set_up(pos, Bughouse, START, "NP", "q");
    const uint32_t key = pos.hold_key;
    // Saved before the first hand operation. Adding a piece and removing it again has to bring all
    // four values back exactly, for either hand.
    const int mat = pos.material, white_total = pos.white_hand_value, black_total = pos.black_hand_value;
    hand_add(pos, WhiteQueen, 0);
    EXPECT_EQ(pos.holdings[0][WhiteQueen], 1);
    // White held no queen before, so this one is the first and its key term is column 1; a second
    // queen would add column 2.
    EXPECT_EQ(pos.hold_key, key ^ zobrist[WhiteQueen][1]);
    EXPECT_EQ(pos.white_hand_value, white_total + 450);
    EXPECT_EQ(pos.material, mat + piece_value[WhiteQueen]);
    hand_remove(pos, WhiteQueen, 0);
    hand_add(pos, BlackKnight, 1);
    hand_remove(pos, BlackKnight, 1);
    EXPECT_EQ(pos.hold_key, key);
    EXPECT_EQ(pos.material, mat);
    EXPECT_EQ(pos.white_hand_value, white_total);
    EXPECT_EQ(pos.black_hand_value, black_total);
    // Removing what is not there, or adding junk codes, changes nothing.
    hand_remove(pos, WhiteRook, 0);
    hand_add(pos, Empty, 0);
    // The hands are numbered 0 and 1, so hand 2 is ignored. Writing to it would land past the end
    // of the holdings array.
    hand_add(pos, WhiteQueen, 2);
    EXPECT_EQ(pos.hold_key, key);
    EXPECT_EQ(pos.holdings[0][WhiteRook], 0);
}

TEST(Holdings, CaptureGivesTheSameKeyAsTheCommand) {
    Position pos = game_position();
    set_up(pos, Crazyhouse, "4k3/5p2/8/8/2B5/8/8/4K3 w - -");
    // The bishop takes a black pawn, which enters White's hand as a white pawn, the same as
    // "holding [P] []". If the capture kept the old colour or used another column, equal hands
    // would have two different keys.
    make_one_move(pos, generated_move(pos, "c4f7"));
    const uint32_t by_capture = pos.hold_key;
    parse_holding_command(pos, "holding [P] []");
    EXPECT_EQ(pos.hold_key, by_capture);
}

TEST(Setup, EnPassantSquareNeedsThePawnThatPassedIt) {
    Position pos = game_position();
    struct Case {
        const char* fen;
        const char* ep;  // "" when the field must be refused
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", "e3"},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6", "d6"},
        // The square holds a piece: a capture there would destroy it.
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/4K3/8/8 b kq e3", ""},
        // No pawn beyond the square, or the wrong side to move.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e3", ""},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3", ""},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq d6", ""},
    };
    for (const Case& c : cases) {
        set_up(pos, Normal, START);
        int well_formed = set_board_from_fen(pos, c.fen);
        EXPECT_EQ(pos.ep_square, c.ep[0] ? sq_of(c.ep) : 0) << c.fen;
        // A refused en-passant field makes the whole text count as not well formed, even though
        // the board is still set up from it.
        EXPECT_EQ(well_formed, c.ep[0] ? 1 : 0) << c.fen;
        // Holds whatever is on e3 before the moves are tried: the white king in the third case,
        // Empty in the others. An en-passant capture onto an occupied e3 would overwrite that
        // piece, and the comparison below would show it.
        const int kings_before = pos.board[sq_of("e3")];
        legal_move_count(pos);
        EXPECT_EQ(pos.board[sq_of("e3")], kings_before) << c.fen;
        EXPECT_TRUE(piece_list_matches_board(pos)) << c.fen;
    }
}

TEST(Setup, PromotionMarkOnlyOnPiecesAPawnCanBecome) {
    Position pos = game_position();
    // Marks on kings and pawns are ignored. A mark takes up no square of its own, so in "4K~2N~"
    // the knight still lands on h1.
    set_up(pos, Crazyhouse, "4k~3/8/8/8/8/8/4P~3/4K~2N~ w - -");
    for (const char* s : {"e8", "e2", "e1"}) EXPECT_EQ(pos.piece_promoted[pos.piece_slot[sq_of(s)]], 0) << s;
    EXPECT_EQ(pos.piece_promoted[pos.piece_slot[sq_of("h1")]], 1);
}

// The position check names what it found out of step.
TEST(PositionCheck, NamesTheFieldThatIsOutOfStep) {
    Position pos = game_position();
    struct Case {
        // Each spoil changes one field and nothing that has to agree with it; the third, for
        // instance, adds a pawn to the hand and leaves hold_key alone. The set_up at the top of
        // the loop repairs the damage before the next case.
        void (*spoil)(Position&);
        const char* fault;
    };
    const Case cases[] = {
        {[](Position& p) { ++p.piece_count; }, "live slots and piece count"},
        {[](Position& p) { p.colour_squares[0] ^= square_bit[make_square(4, 3)]; }, "colour sets"},
        {[](Position& p) { ++p.holdings[0][WhitePawn]; }, "hold key"},
        {[](Position& p) { p.ep_square = make_square(4, 3); }, "en-passant square"},
    };
    for (const Case& c : cases) {
        set_up(pos, Crazyhouse, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        EXPECT_EQ(position_fault(pos), nullptr);
        c.spoil(pos);
        ASSERT_NE(position_fault(pos), nullptr) << c.fault;
        EXPECT_STREQ(position_fault(pos), c.fault);
    }
}
