// Walks the move tree of positions in every variant and checks, after every
// make and every unmake, each derived field of the position against values
// the test derives itself along the line, and that unmake restores the whole
// position bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/holdings.h"
#include "board/record.h"
#include "board_helpers.h"
#include "frontend/loop.h"

using namespace board_test;

namespace {

// Copies the position and the game record into one flat block, so that two snapshots can be
// compared with a single memcmp. A field that make changes but that is absent here could stay
// wrong after unmake without this comparison noticing.
struct Snapshot {
    int board_cells[BOARD_CELLS];
    int moved[BOARD_CELLS];
    int slot_of[BOARD_CELLS];
    int squares[PIECE_SLOTS];
    int promoted[PIECE_SLOTS];
    int hands[2][16];
    MoveUndo undo[MAX_PLY];
    uint32_t history[MAX_GAME_PLY];
    int scalars[16];
    uint32_t keys[2];
};

Snapshot take_snapshot(Position& pos) {
    Snapshot s;
    // Gives the padding and the undo records from ply upward fixed bytes. Without it memcmp could
    // report differences that mean nothing.
    std::memset(&s, 0, sizeof s);
    std::memcpy(s.board_cells, pos.board, sizeof pos.board);
    std::memcpy(s.moved, pos.moved_count, sizeof pos.moved_count);
    std::memcpy(s.slot_of, pos.piece_slot, sizeof pos.piece_slot);
    std::memcpy(s.squares, pos.piece_squares, sizeof pos.piece_squares);
    std::memcpy(s.promoted, pos.piece_promoted, sizeof pos.piece_promoted);
    std::memcpy(s.hands, pos.holdings, sizeof pos.holdings);
    // Records above ply belong to moves already taken back.
    std::memcpy(s.undo, pos.undo_stack, sizeof(MoveUndo) * pos.ply);
    std::memcpy(s.history, game_record.keys, sizeof game_record.keys);
    // game_record.ply and variant are not part of Position, but a walk must leave them unchanged
    // as well.
    int scalars[16] = {pos.white_to_move, pos.ep_square, pos.fifty_count, pos.ply, game_record.ply, pos.white_castled,
                       pos.black_castled, pos.white_king_square, pos.black_king_square, pos.piece_count,
                       pos.material, pos.white_hand_value, pos.black_hand_value, variant, 0, 0};
    std::memcpy(s.scalars, scalars, sizeof scalars);
    s.keys[0] = pos.hash_key;
    s.keys[1] = pos.hold_key;
    return s;
}

// Covers the pieces only. XORed with hash_key, it leaves the start key and whatever terms the key
// holds for empty cells, and no move touches those.
uint32_t board_piece_keys(Position& pos) {
    uint32_t k = 0;
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq)
        if (is_piece(pos.board[sq])) k ^= zobrist[pos.board[sq]][sq];
    return k;
}

// Works the key out from the counts without calling hold_key_of_hands, so an error in that
// function cannot hide itself here. The piece codes run from 1 to 12.
uint32_t hand_keys(Position& pos) {
    uint32_t k = HOLD_KEY_START;
    for (int h = 0; h < 2; ++h)
        for (int p = 1; p < 13; ++p)
            for (int n = 1; n <= pos.holdings[h][p]; ++n) k ^= zobrist[p][n];
    return k;
}

// What the line so far says the derived fields must be.
struct Expected {
    int material;
    // Index 0 is White and 1 is Black. A total can rise while the matching row of hands stays the
    // same; gain in expected_after shows when.
    int hand_total[2];
    int hands[2][16];
    int piece_count;
    int king_square[2];  // [white, black]
    // Kept by square, so the expectation does not depend on which slot the piece list gives a
    // piece.
    bool promoted_at[BOARD_CELLS];
};

// The starting values come from the position itself, so the walk tests how moves change them, not
// whether they were right to begin with. is_piece is asked first because an empty square has no
// slot to look up.
Expected expected_now(Position& pos) {
    Expected e;
    e.material = pos.material;
    e.hand_total[0] = pos.white_hand_value;
    e.hand_total[1] = pos.black_hand_value;
    std::memcpy(e.hands, pos.holdings, sizeof pos.holdings);
    e.piece_count = pos.piece_count;
    e.king_square[0] = pos.white_king_square;
    e.king_square[1] = pos.black_king_square;
    for (int sq = 0; sq < BOARD_CELLS; ++sq)
        e.promoted_at[sq] = is_piece(pos.board[sq]) && pos.piece_promoted[pos.piece_slot[sq]];
    return e;
}

// The same fields after m, derived from the board before it.
Expected expected_after(Position& pos, const Expected& before, const Move& m) {
    // pos must still be the position before m, as the side to move, the moving piece and the
    // captured piece are all read from it. Called after make_move, this would read the wrong
    // board.
    Expected e = before;
    const int white = pos.white_to_move;
    const int hand = white ? 0 : 1;
    const int own_pawn = white ? WhitePawn : BlackPawn;
    // g is the captured piece in the capturer's colour. Only Crazyhouse puts it into the hand; the
    // other variants that reach this still add its value to the hand total and the material, with
    // no piece in holdings to match.
    auto gain = [&](int g) {
        if (variant == Crazyhouse) ++e.hands[hand][g];
        e.hand_total[hand] += hand_value[g];
        e.material += piece_value[g];
    };
    // A drop has no origin square and names its piece in promoted. Material counts hand and board
    // alike, so it stays the same while the hand shrinks by one and piece_count grows by one.
    if (m.from == 0) {
        --e.hands[hand][m.promoted];
        e.hand_total[hand] -= hand_value[m.promoted];
        ++e.piece_count;
        return e;
    }
    const int p = pos.board[m.from];
    const int x = pos.board[m.to];
    // A pawn taken en passant does not stand on m.to, so its code has to come from the move.
    if (m.ep) {
        e.material -= piece_value[m.captured];
        --e.piece_count;
        if (variant != Normal) gain(own_pawn);
    } else if (x != Empty) {
        e.material -= piece_value[x];
        --e.piece_count;
        // A promoted piece changes hands as a pawn. When White's rook takes the marked queen on d5
        // in "crazyhouse set-up promoted queen", material loses piece_value[BlackQueen] and gains
        // piece_value[WhitePawn], and White's pawn count goes from 0 to 1. An unmarked queen would
        // arrive as WhiteQueen, and a captured king earns nothing.
        if (variant != Normal && !is_king(x)) gain(before.promoted_at[m.to] ? own_pawn : flip_colour(x));
    }
    // The flag travels with the piece before the promotion below sets it. In the other order the
    // pawn's own flag, which is false, would overwrite the new one.
    e.promoted_at[m.to] = before.promoted_at[m.from];
    e.promoted_at[m.from] = false;
    if (m.promoted) {
        e.material += piece_value[m.promoted] - piece_value[p];
        e.promoted_at[m.to] = true;
    }
    if (is_king(p)) e.king_square[white ? 0 : 1] = m.to;
    return e;
}

// Plays the generated moves of game_position() to a given depth and passes the Expected values
// down the recursion, so a node is judged by its parent's values plus one move.
class Walker {
public:
    explicit Walker(const std::string& name) : name_(name) {}

    void run(int depth) {
        Position& pos = game_position();
        // What is left once the piece terms are taken out stays constant along the line. For e2e4,
        // hash_key and the piece sum both change by the pawn's terms for e2 and e4, and these
        // cancel.
        base_ = pos.hash_key ^ board_piece_keys(pos);
        Expected e = expected_now(pos);
        walk(depth, e);
    }
    long nodes() const { return nodes_; }

private:
    void check(const Expected& e, const char* when, const Move& m) {
        Position& pos = game_position();
        // Counts checks, not positions: a move that is made and taken back adds two.
        ++nodes_;
        if (failures_ > 10) return;  // one broken rule would repeat everywhere
        std::string where = name_ + " " + when + " " + coord(m) + " at ply " + std::to_string(pos.ply);
        bool ok = true;
        auto expect = [&](bool condition, const char* what) {
            if (!condition) {
                ADD_FAILURE() << where << ": " << what;
                ok = false;
            }
        };
        expect((pos.hash_key ^ board_piece_keys(pos)) == base_, "hash_key is not the start key XOR the piece keys");
        expect(pos.hold_key == hand_keys(pos), "hold_key does not match the hands");
        expect(pos.material == e.material, "material");
        expect(pos.white_hand_value == e.hand_total[0] && pos.black_hand_value == e.hand_total[1], "hand values");
        expect(std::memcmp(pos.holdings, e.hands, sizeof pos.holdings) == 0, "holdings");
        expect(pos.piece_count == e.piece_count, "piece_count");
        expect(piece_list_matches_board(pos), "piece list against board");
        // In Suicide a side may have no king or several, so one king square per side says nothing
        // there.
        if (variant != Suicide)
            expect(pos.white_king_square == e.king_square[0] && pos.black_king_square == e.king_square[1] &&
                       pos.board[pos.white_king_square] == WhiteKing && pos.board[pos.black_king_square] == BlackKing,
                   "king squares");
        bool flags_ok = true;
        for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq)
            if (is_piece(pos.board[sq]) && (pos.piece_promoted[pos.piece_slot[sq]] != 0) != e.promoted_at[sq])
                flags_ok = false;
        expect(flags_ok, "promoted flags");
        // A check with several wrong fields counts once here, however many messages it printed.
        if (!ok) ++failures_;
    }

    void walk(int depth, const Expected& here) {
        Position& pos = game_position();
        MoveList list;
        generate_moves(pos, list);
        // Copied because the deeper calls generate moves too and overwrite pos.gen_count. Reading
        // it in the loop condition would end this loop early or run it past the list.
        const int n = pos.gen_count;
        for (int i = 0; i < n; ++i) {
            const Snapshot before = take_snapshot(pos);
            const Expected after = expected_after(pos, here, list[i]);
            make_move(pos, list, i);
            check(after, "after make", list[i]);
            // The list can contain moves that turn out to be illegal. They are made, checked and
            // unmade like the others; only the descent below them is skipped.
            const bool legal = move_was_legal(pos, list, i);
            if (legal && depth > 1) walk(depth - 1, after);
            unmake_move(pos, list, i);
            // The parent's values must hold again after unmake. This names the field that is
            // wrong, while the byte comparison that follows also covers what check does not look
            // at, such as moved_count and the game history.
            check(here, "after unmake", list[i]);
            const Snapshot restored = take_snapshot(pos);
            if (std::memcmp(&before, &restored, sizeof before) != 0 && failures_ <= 10) {
                ADD_FAILURE() << name_ << ": unmake of " << coord(list[i]) << " did not restore the position";
                ++failures_;
            }
        }
    }

    std::string name_;
    uint32_t base_ = 0;
    long nodes_ = 0;
    int failures_ = 0;
};

struct WalkCase {
    const char* name;
    int variant;
    const char* fen;
    const char* white_hand;
    const char* black_hand;
    // In half moves. Each further step multiplies the work by the number of moves in a position,
    // so the crowded positions get the smaller depths.
    int depth;
};

// In "crazyhouse promoted capture", b7b8 makes a queen and the a8 rook can take it, which must
// give Black a pawn. In "bughouse no gain", e4xd5 raises the hand total but leaves holdings alone.
const WalkCase walk_cases[] = {
    {"normal kiwipete", Normal, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "", "", 2},
    {"normal promotions", Normal, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", "", "", 3},
    {"normal en passant", Normal, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", "", "", 3},
    {"normal castling", Normal, "b3k3/8/8/8/7R/8/8/4K2R b K -", "", "", 3},
    {"crazyhouse hands", Crazyhouse, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "NP", "bp", 2},
    {"crazyhouse promoted capture", Crazyhouse, "r3k3/1P6/8/8/8/8/8/4K3 w - -", "", "", 4},
    {"crazyhouse en passant", Crazyhouse, "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "", "", 4},
    {"crazyhouse redrop", Crazyhouse, "b3k3/8/8/8/8/8/8/4K2R b K -", "R", "", 3},
    {"crazyhouse set-up promoted queen", Crazyhouse, "4k3/8/8/3q~4/8/8/8/3RK3 w - -", "", "", 3},
    {"bughouse hands", Bughouse, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "NP", "bp", 2},
    {"bughouse no gain", Bughouse, "4k3/8/8/3p4/4P3/8/8/4K3 w - -", "N", "", 3},
    {"suicide king promotion", Suicide, "8/P7/8/8/8/8/8/k6K w - -", "", "", 4},
    {"suicide forced en passant", Suicide, "rnb1k3/p7/8/3pP3/8/8/P7/RNB1K3 w Q d6", "", "", 4},
    {"suicide castling", Suicide, "b3k3/8/8/8/7R/8/8/4K2R b K -", "", "", 5},
    {"suicide middlegame", Suicide, "4kbn1/rq2p3/3p2p1/2p5/2P1PP2/1P6/3B2PR/1N2KBN1 w - -", "", "", 3},
    {"losers kiwipete", Losers, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", "", "", 2},
    {"losers promotions", Losers, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", "", "", 3},
};

}  // namespace

TEST(BoardWalk, DerivedFieldsAndUnmakeStayExact) {
    Position pos = game_position();
    for (const WalkCase& c : walk_cases) {
        set_up(pos, c.variant, c.fen, c.white_hand, c.black_hand);
        // Non-trivial history and counters must survive the walk too.
        pos.fifty_count = 7;
        game_record.ply = 3;
        // The multiplier is odd, so every entry gets a different value and one that is overwritten
        // or shifted shows up in the snapshots.
        for (int k = 0; k < MAX_GAME_PLY; ++k) game_record.keys[k] = 0x9e3779b9u * (k + 1);
        Walker w(c.name);
        w.run(c.depth);
        // A walk that found no moves would pass every check without testing anything.
        EXPECT_GT(w.nodes(), 0) << c.name;
    }
}

TEST(BoardWalk, FullHandCapsTheGainAndUnmakeRestoresIt) {
    Position pos = game_position();
    // A hand can fill up through long cycles of drops and recaptures; the key
    // table has no column past HAND_LIMIT, so make does not add the piece and
    // unmake does not take it out. Both colours.
    struct Case {
        const char* fen;
        int hand;
        int piece;
        const char* capture;
    } cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", 0, WhitePawn, "e4d5"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 b - -", 1, BlackPawn, "d5e4"},
    };
    for (const Case& c : cases) {
        set_up(pos, Crazyhouse, c.fen);
        // Writing the count directly leaves hold_key and the material behind. Both are brought
        // into line before the snapshot, or position_ok would judge a position that was already
        // out of step.
        pos.holdings[c.hand][c.piece] = HAND_LIMIT;
        pos.hold_key = hold_key_of_hands(pos);
        rebuild_piece_list(pos);  // the material follows the hands from here
        const Snapshot before = take_snapshot(pos);
        const Move m = generated_move(pos, c.capture);
        // Ends the test if the capture is not among the moves, before a null move could be made.
        ASSERT_FALSE(is_null_move(m)) << c.capture;
        make_one_move(pos, m);
        EXPECT_EQ(pos.holdings[c.hand][c.piece], HAND_LIMIT) << c.capture;
        EXPECT_TRUE(position_ok(pos)) << c.capture;
        unmake_one_move(pos, m);
        const Snapshot after = take_snapshot(pos);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << c.capture;
        // One below the limit the piece is added and taken out as usual.
        pos.holdings[c.hand][c.piece] = HAND_LIMIT - 1;
        pos.hold_key = hold_key_of_hands(pos);
        rebuild_piece_list(pos);
        // The move m can be used again because the unmake brought back the board it was generated
        // on. HAND_LIMIT - 1 plus the captured pawn is exactly HAND_LIMIT, so the cap must not act
        // one piece early.
        make_one_move(pos, m);
        EXPECT_EQ(pos.holdings[c.hand][c.piece], HAND_LIMIT) << c.capture;
        unmake_one_move(pos, m);
        EXPECT_EQ(pos.holdings[c.hand][c.piece], HAND_LIMIT - 1) << c.capture;
    }
}

#ifdef TORVA_DEBUG
// Checking builds recompute the key and the material. Both follow a line of
// moves from a recomputed start: the key leaves the empty squares' terms as
// they were, the material keeps the captures credited to no hand. Each is
// named when it is out of step.
TEST(BoardWalk, CheckingBuildsRecomputeKeyAndMaterial) {
    Position pos = game_position();
    struct Case {
        int variant;
        const char* fen;
        const char* moves[4];
    } cases[] = {
        {Normal, START_FEN, {"e2e4", "d7d5", "e4d5", "d8d5"}},
        {Crazyhouse, START_FEN, {"e2e4", "d7d5", "e4d5", "d8d5"}},
        {Bughouse, START_FEN, {"e2e4", "d7d5", "e4d5", "d8d5"}},
        {Suicide, START_FEN, {"e2e3", "b7b5", "f1b5", "c7c6"}},
    };
    for (const Case& c : cases) {
        set_up(pos, c.variant, c.fen);
        for (const char* text : c.moves) {
            const Move m = generated_move(pos, text);
            ASSERT_FALSE(is_null_move(m)) << text;
            make_one_move(pos, m);
            // The moves of the line are not taken back, so ply returns to 0 and the undo record
            // just written no longer counts.
            pos.ply = 0;
            ASSERT_EQ(position_fault(pos), nullptr) << c.variant << " " << text;
        }
        // Flipping the same bit a second time restores the key, so the material is then tested on
        // its own.
        pos.hash_key ^= 1;
        EXPECT_STREQ(position_fault(pos), "key") << c.variant;
        pos.hash_key ^= 1;
        pos.material += 1;
        EXPECT_STREQ(position_fault(pos), "material") << c.variant;
        pos.material -= 1;
        EXPECT_EQ(position_fault(pos), nullptr) << c.variant;
    }
}
#endif
