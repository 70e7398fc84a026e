// UCI positions and the Hash option's table sizes. The protocol itself is
// covered by the scripted sessions in uci_sessions/.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/position.h"
#include "board/record.h"
#include "board/state.h"
#include "eval/cache.h"
#include "frontend/loop.h"
#include "frontend/uci.h"
#include "search/hash.h"
#include "tests/engine_setup.h"

namespace {

// What a position command must leave exactly as the moves would have.
struct Snapshot {
    int board_cells[BOARD_CELLS];
    int hands[2][16];
    int side, ep, fifty, material_score, white_hand, black_hand;
    uint32_t key, hold;

    // Recomputes the keys in the live game position, because compute_keys works in place, then
    // puts the saved ones back, so taking a snapshot leaves the position as it was. The
    // refused-text test depends on that: it compares pos.hash_key with the game record right after
    // calling this.
    static Snapshot take() {
        Position& pos = game_position();
        Snapshot s{};
        std::memcpy(s.board_cells, pos.board, sizeof pos.board);
        std::memcpy(s.hands, pos.holdings, sizeof pos.holdings);
        s.side = pos.white_to_move;
        s.ep = pos.ep_square;
        s.fifty = pos.fifty_count;
        s.material_score = pos.material;
        s.white_hand = pos.white_hand_value;
        s.black_hand = pos.black_hand_value;
        // The key a game move leaves can carry the en-passant square, which a
        // key computed from the board does not; compare the board's own.
        const uint32_t saved_key = pos.hash_key, saved_hold = pos.hold_key;
        compute_keys(pos);
        s.key = pos.hash_key;
        // The hold key is the one the moves or the FEN left behind, read before compute_keys ran.
        // The board key is recomputed, so hold is the field that shows a hand key going wrong as
        // pieces are captured and dropped.
        s.hold = saved_hold;
        pos.hash_key = saved_key;
        pos.hold_key = saved_hold;
        return s;
    }
};

// Compares with EXPECT, so one call reports every compared field that differs. The two arrays are
// compared as raw bytes, and a failure there says that they differ but not on which square or
// piece.
void expect_same(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(0, std::memcmp(a.board_cells, b.board_cells, sizeof a.board_cells));
    EXPECT_EQ(0, std::memcmp(a.hands, b.hands, sizeof a.hands));
    EXPECT_EQ(a.side, b.side);
    EXPECT_EQ(a.ep, b.ep);
    EXPECT_EQ(a.material_score, b.material_score);
    EXPECT_EQ(a.white_hand, b.white_hand);
    EXPECT_EQ(a.black_hand, b.black_hand);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.hold, b.hold);
}

class UciPosition : public ::testing::Test {
protected:
    // Each test starts from a fresh engine (tests/main.cpp), at the UCI
    // start position.
    void SetUp() override { use_variant(Normal); }

    // The variant and its piece values are set before the start position is loaded, so the
    // position is built under the new rules. ASSERT_TRUE returns from this helper only: a failure
    // during SetUp skips the test body, but a failure in a call from a test body lets that body
    // run on.
    static void use_variant(int v) {
        variant = v;
        set_piece_values(v);
        ASSERT_TRUE(position("startpos"));
    }

    // Only a return of exactly 1 counts as accepted. The error buffer starts empty, so when
    // nothing is written to it, why receives an empty string and not stale text.
    static bool position(const std::string& text, std::string* why = nullptr) {
        char error[200] = "";
        const int ok = set_uci_position(text.c_str(), error, sizeof error);
        if (why) *why = error;
        return ok == 1;
    }
};

TEST_F(UciPosition, RefusedTextKeepsTheLastAcceptedPosition) {
    Position& pos = game_position();
    struct Case {
        const char* text;
        const char* reason;
    };
    // Each reason is a fragment looked for inside the message, so the wording around it may
    // change. The first two entries fail on their third move, after e2e4 and e7e5 were legal,
    // which shows that moves already played from a refused command do not remain. In the seventh
    // entry the rank "54" adds up to 9 squares.
    const Case cases[] = {
        {"startpos moves e2e4 e7e5 e1e3", "illegal move e1e3"},
        {"startpos moves e2e4 e7e5 0000", "illegal move 0000"},
        {"startpos e2e4", "expected moves"},
        {"sideways", "startpos or fen"},
        {"fen", "the FEN is empty"},
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "8 ranks of 8 squares"},
        {"fen rnbqkbnr/pppppppp/54/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "longer than 8"},
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", "not 8 squares"},
        {"fen rnbqkbnr/ppppXppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "no piece"},
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "side to move"},
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1", "castling field"},
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e4 0 1", "en-passant"},
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - x 1", "halfmove"},
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 junk", "text after"},
        {"fen rnbqqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "one king"},
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNP w - - 0 1", "pawn stands"},
        {"fen 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1", "not to move is in check"},
        {"fen 4k3/8/8/8/8/8/8/4K3[Q] w - - 0 1", "variant without drops"},
        {"fen ~4k3/8/8/8/8/8/8/4K3 w - - 0 1", "promotion mark"},
        {"fen 4k3/8/8/8/8/8/8/4K3[Q w - - 0 1", "closing bracket"},
    };
    // The accepted position is three plies from the start, so a refusal that fell back to the
    // start position would differ in board, side to move and ply. All the refusals run one after
    // another against this one snapshot.
    ASSERT_TRUE(position("startpos moves e2e4 e7e5 g1f3"));
    const Snapshot good = Snapshot::take();
    const int plies = game_record.ply;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        EXPECT_FALSE(position(c.text, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        expect_same(good, Snapshot::take());
        EXPECT_EQ(game_record.ply, plies);
        // The record's newest key must still be the live key; a refusal that restored the board
        // but not the record, or the reverse, fails here.
        EXPECT_EQ(game_record.keys[game_record.ply], pos.hash_key);
    }
}

TEST_F(UciPosition, MovesBeyondTheGameRecordAreStillPlayed) {
    Position& pos = game_position();
    // The record forgets its oldest moves instead of refusing new ones.
    std::string moves = "startpos moves";
    // Each round is four plies that bring both knights home, so White is to move again on an
    // unchanged board. The rounds add up to GAME_RECORD_PLIES only if that number divides by 4,
    // and e2e4 is then the one ply beyond it, as the expected move number says.
    for (int i = 0; i < GAME_RECORD_PLIES / 4; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
    ASSERT_TRUE(position(moves + " e2e4"));
    EXPECT_EQ(game_move_number(), GAME_RECORD_PLIES + 1);
    // Three ranks up from e1 is 36 cells, since a rank takes 12 cells of the board array.
    EXPECT_EQ(pos.board[E1 + 36], WhitePawn);  // e4
    EXPECT_EQ(game_record.keys[game_record.ply], pos.hash_key);
}

TEST_F(UciPosition, CrazyhouseHandInBracketsIsThePositionTheMovesReach) {
    Position& pos = game_position();
    use_variant(Crazyhouse);
    // Each side takes one pawn, exd5 and then Qxd5, which is why the FEN below carries [Pp]: the
    // capital is White's hand and the small letter Black's. The comparison covers the hand values
    // and the hold key as well as the counts.
    ASSERT_TRUE(position("startpos moves e2e4 d7d5 e4d5 d8d5"));
    const Snapshot played = Snapshot::take();
    ASSERT_TRUE(position("fen rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR[Pp] w KQkq - 0 3"));
    expect_same(played, Snapshot::take());
    EXPECT_EQ(pos.holdings[0][WhitePawn], 1);
    EXPECT_EQ(pos.holdings[1][BlackPawn], 1);

    // Both drop spellings; the hand empties as the pieces land.
    ASSERT_TRUE(position("fen rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR[Pp] w KQkq - 0 3 "
                         "moves P@e6 p@e3"));
    // make_square takes file and rank counted from 0, so (4, 5) is e6 and (4, 2) is e3.
    EXPECT_EQ(pos.board[make_square(4, 5)], WhitePawn);
    EXPECT_EQ(pos.board[make_square(4, 2)], BlackPawn);
    EXPECT_EQ(pos.holdings[0][WhitePawn], 0);
    EXPECT_EQ(pos.holdings[1][BlackPawn], 0);
    // White holds only a pawn here, so dropping a knight makes the whole command fail.
    EXPECT_FALSE(position("fen rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR[Pp] w KQkq - 0 3 "
                          "moves N@e6"));
}

TEST_F(UciPosition, PromotedMarkGivesAPawnWhenThePieceIsCaptured) {
    Position& pos = game_position();
    use_variant(Crazyhouse);
    // The black king on a8 takes the queen on b7. The tilde marks that queen as a promoted pawn,
    // so Black gets a pawn in hand; the same capture without the mark, below, gives a queen.
    ASSERT_TRUE(position("fen k7/1Q~6/8/8/8/8/8/4K3[] b - - 0 1 moves a8b7"));
    EXPECT_EQ(pos.holdings[1][BlackPawn], 1);
    EXPECT_EQ(pos.holdings[1][BlackQueen], 0);
    ASSERT_TRUE(position("fen k7/1Q6/8/8/8/8/8/4K3[] b - - 0 1 moves a8b7"));
    EXPECT_EQ(pos.holdings[1][BlackQueen], 1);
    EXPECT_EQ(pos.holdings[1][BlackPawn], 0);
}

TEST_F(UciPosition, RightsTheBoardCannotHaveAreDropped) {
    Position& pos = game_position();
    // No rook on h1: the king-side right goes, so castling there is illegal.
    EXPECT_FALSE(position("fen r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1 moves e1g1"));
    // White's queen-side right and Black's king-side right each still have their rook, so only the
    // right without one is lost.
    EXPECT_TRUE(position("fen r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1 moves e1c1 e8g8"));
    // An en-passant square with no pawn that could have passed it is ignored.
    ASSERT_TRUE(position("fen 4k3/8/8/8/8/8/8/4K3 b - e3 0 1"));
    // Zero stands for no en-passant square.
    EXPECT_EQ(pos.ep_square, 0);
    ASSERT_TRUE(position("fen 4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1 moves d4e3"));
    EXPECT_EQ(pos.board[make_square(4, 3)], Empty);  // the pawn taken en passant
}

TEST_F(UciPosition, SuicideAllowsAnyNumberOfKings) {
    use_variant(Suicide);
    // White has no men at all here, and in the next position White has two kings and Black none.
    EXPECT_TRUE(position("fen 8/8/8/8/8/8/3p4/8 w - - 0 1"));
    EXPECT_TRUE(position("fen KK6/8/8/8/8/8/3p4/8 w - - 0 1"));
}

TEST(UciHash, MegabytesAndTableSizesAgree) {
    int tt = 0, ecache = 0;
    // This test is outside the fixture and changes the global table sizes, so it saves them here
    // and restores them at the end. It uses no ASSERT, so a failed check cannot skip the
    // restoring.
    const int saved_tt = tt_entries, saved_ecache = ecache_entries;
    tt_entries = TT_ENTRIES_DEFAULT;
    ecache_entries = ECACHE_ENTRIES_DEFAULT;
    EXPECT_EQ(hash_megabytes_now(), 19);
    for (int mb : {1, 19, 64, 1024}) {
        table_sizes_for_megabytes(mb, &tt, &ecache);
        // An entry counts as 60 bytes in the first table and 8 in the second. Together they may
        // not exceed the request and may fall short by 64 bytes at most: for 1 MB the sum must lie
        // between 1048512 and 1048576.
        const long bytes = static_cast<long>(tt) * 60 + static_cast<long>(ecache) * 8;
        EXPECT_LE(bytes, mb * 1024L * 1024L);
        EXPECT_GE(bytes, mb * 1024L * 1024L - 64);
        tt_entries = tt;
        ecache_entries = ecache;
        // The sizes may come out a few bytes under the request, so the reverse calculation must
        // still give mb and not the megabyte below it.
        EXPECT_EQ(hash_megabytes_now(), mb);
    }
    tt_entries = saved_tt;
    ecache_entries = saved_ecache;
}

}  // namespace
