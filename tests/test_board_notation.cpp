// Move text out (coordinate and algebraic) and in (syntax check, matching).
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "board_helpers.h"
#include "frontend/loop.h"

using namespace board_test;

// The text depends on the position as well as on the move: rivals that reach the same square, the
// variant and the hands all change it. With the king on g8 behind its three pawns, a1a8 gives Ra8#
// in Normal and Losers and a bare Ra8 in Suicide. In Crazyhouse it gives Ra8+ while Black holds a
// knight, since a drop on the eighth rank blocks the check, and Ra8# once that hand is empty.
TEST(Notation, AlgebraicText) {
    Position pos = game_position();
    struct Case {
        int variant;
        const char* fen;
        const char* black_hand;
        const char* move;
        const char* san;
    };
    const Case cases[] = {
        // Disambiguation by file, by rank, with captures; a pinned rival
        // does not count.
        {Normal, "4k3/8/8/8/8/5N2/8/1N2K3 w - -", "", "f3d2", "Nfd2"},
        {Normal, "4k3/8/8/8/8/3N4/8/3NK3 w - -", "", "d1f2", "N1f2"},
        {Normal, "4k3/8/8/8/8/3N4/5p2/3NK3 w - -", "", "d3f2", "N3xf2"},
        {Normal, "4k3/8/8/6N1/8/8/3N4/4K3 w - -", "", "g5e4", "Nge4"},
        {Normal, "4k3/8/8/6N1/1b6/8/3N4/4K3 w - -", "", "g5e4", "Ne4"},
        {Normal, "4k3/8/8/R7/8/8/8/R3K3 w - -", "", "a1a3", "R1a3"},
        {Normal, "4k3/8/8/R7/8/p7/8/R3K3 w - -", "", "a1a3", "R1xa3"},
        {Normal, "4k3/8/8/8/8/8/8/R1R1K3 w - -", "", "a1b1", "Rab1"},
        {Normal, "4k3/8/8/8/8/8/8/RpR1K3 w - -", "", "a1b1", "Raxb1"},
        {Normal, "4k3/8/8/8/8/8/8/4K3 w - -", "", "e1e2", "Ke2"},
        // Pawns, en passant, promotions, castling.
        {Normal, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", "e2e4", "e4"},
        {Normal, "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "", "e5d6", "exd6"},
        {Normal, "8/4P3/8/8/8/8/k7/4K3 w - -", "", "e7e8q", "e8=Q"},
        {Normal, "8/4P3/8/8/8/8/k7/4K3 w - -", "", "e7e8n", "e8=N"},
        {Normal, "4r3/3P4/8/7k/8/8/8/4K3 w - -", "", "d7e8q", "dxe8=Q+"},
        {Normal, "4k3/8/8/8/8/8/8/4K2R w K -", "", "e1g1", "O-O"},
        {Normal, "r3k3/8/8/8/8/8/8/4K3 b q -", "", "e8c8", "O-O-O"},
        // Check and mate marks by variant.
        {Normal, "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -", "", "h5f7", "Qxf7#"},
        {Normal, "6k1/5ppp/8/8/8/8/8/R5K1 w - -", "", "a1a8", "Ra8#"},
        {Losers, "6k1/5ppp/8/8/8/8/8/R5K1 w - -", "", "a1a8", "Ra8#"},
        {Crazyhouse, "6k1/5ppp/8/8/8/8/8/R5K1 w - -", "n", "a1a8", "Ra8+"},
        {Crazyhouse, "6k1/5ppp/8/8/8/8/8/R5K1 w - -", "", "a1a8", "Ra8#"},
        {Suicide, "6k1/5ppp/8/8/8/8/8/R5K1 w - -", "", "a1a8", "Ra8"},
        {Suicide, "8/P7/8/8/8/8/8/k6K w - -", "", "a7a8k", "a8=K"},
    };
    for (const Case& c : cases) {
        set_up(pos, c.variant, c.fen, "", c.black_hand);
        // Writing a move must leave the position as it was. A move tried out for its check mark
        // and not taken back would show in the key or in ply.
        const uint32_t key = pos.hash_key;
        EXPECT_EQ(san_of(pos, c.move), c.san) << c.fen << " " << c.move;
        EXPECT_EQ(pos.hash_key, key);
        EXPECT_EQ(pos.ply, 0);
    }
}

TEST(Notation, DropsInBothNotations) {
    Position pos = game_position();
    // Both sides name a dropped pawn with a capital P in algebraic text, although Black's typed
    // move is p@e5. The knight on f6 attacks e8, so a drop earns its check mark like any other
    // move.
    set_up(pos, Crazyhouse, "4k3/8/8/8/8/8/8/4K3 w - -", "NP", "");
    EXPECT_EQ(san_of(pos, "N@f6"), "N@f6+");
    EXPECT_EQ(san_of(pos, "P@e4"), "P@e4");
    set_up(pos, Crazyhouse, "4k3/8/8/8/8/8/8/4K3 b - -", "", "p");
    EXPECT_EQ(san_of(pos, "p@e5"), "P@e5");
}

TEST(Notation, CoordinateText) {
    struct Case {
        Move move;
        const char* text;
    };
    // The moves are built by hand, so their text comes from the fields alone. A drop has 0 as its
    // origin and the dropped piece in the fourth field, which otherwise holds the promotion piece.
    // Case carries the colour for drops (P@e4, p@e5) but not for promotions, where a white queen
    // still prints as q. Castling prints as the king's two squares.
    const Case cases[] = {
        {{0, make_square(4, 3), Empty, WhitePawn, 0, 0}, "P@e4"},
        {{0, make_square(4, 4), Empty, BlackPawn, 0, 0}, "p@e5"},
        {{0, make_square(5, 2), Empty, BlackQueen, 0, 0}, "q@f3"},
        {{make_square(4, 1), make_square(4, 3), Empty, 0, 0, 0}, "e2e4"},
        {{make_square(4, 6), E8, Empty, WhiteQueen, 0, 0}, "e7e8q"},
        {{make_square(4, 6), E8, Empty, WhiteRook, 0, 0}, "e7e8r"},
        {{make_square(4, 6), E8, Empty, WhiteBishop, 0, 0}, "e7e8b"},
        {{make_square(4, 6), E8, Empty, WhiteKnight, 0, 0}, "e7e8n"},
        {{make_square(4, 1), E1, Empty, BlackKing, 0, 0}, "e2e1k"},
        {{E1, G1, Empty, 0, 1, 0}, "e1g1"},
        {{E8, C8, Empty, 0, 4, 0}, "e8c8"},
    };
    char text[MOVE_TEXT_SIZE];
    for (const Case& c : cases) {
        format_coord(text, c.move);
        EXPECT_STREQ(text, c.text);
    }
    // Nonsense squares print without reading outside the tables.
    format_coord(text, Move{-5, 1000, 0, 99, 0, 0});
    // Strictly less, because the terminating zero must fit in the buffer too.
    EXPECT_LT(std::string(text).size(), static_cast<size_t>(MOVE_TEXT_SIZE));
}

TEST(Notation, LooksLikeMove) {
    // Only the shape counts: a letter, a digit or @, a letter, a digit. z9z9 therefore passes
    // although no board has such squares, and whether the move exists is left to the matching
    // step.
    for (const char* yes : {"e2e4", "e7e8q", "P@e4", "p@e5", "z9z9", "A1B2"})
        EXPECT_EQ(looks_like_move(yes), 1) << yes;
    // These miss the shape by length, by order (4e2e) or by an @ outside the second place.
    // Algebraic words such as Nf3 and O-O must fail here as well.
    for (const char* no : {"", "e", "e2", "e2e", "e2-e4", "Nf3", "O-O", "4e2e", "e@@4", "@e4e"})
        EXPECT_EQ(looks_like_move(no), 0) << no;
}

TEST(Notation, MatchingTypedMoves) {
    Position& pos = game_position();
    struct Case {
        int variant;
        const char* fen;
        const char* white_hand;
        const char* word;
        int matched;
    };
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    const char* promote = "8/4P3/8/8/8/8/k7/4K3 w - -";
    const char* empty = "4k3/8/8/8/8/8/8/4K3 w - -";
    const char* losers_capture = "4k3/8/8/3p4/4P3/8/8/4K3 w - -";
    // The knight on d2 could take e4, but the bishop on b4 pins it to the king. The obligation to
    // capture counts legal captures, so e1f1 stays open here, while e4e5 in the row with a free
    // capture on d5 is refused.
    const char* losers_pinned = "4k3/8/8/8/1b2p3/8/3N4/4K3 w - -";
    const char* losers_promote = "4k3/P7/8/8/8/8/8/4K3 w - -";
    const Case cases[] = {
        {Normal, start, "", "e2e4", 1},
        {Normal, start, "", "E2E4", 1},
        {Normal, start, "", "e2-e4", 0},
        {Normal, start, "", "e2e4+", 0},
        {Normal, start, "", "e2e4 ", 0},
        {Normal, start, "", "e2e5", 0},
        {Normal, start, "", "", 0},
        {Normal, promote, "", "e7e8", 0},
        {Normal, promote, "", "e7e8q", 1},
        {Normal, promote, "", "e7e8Q", 1},
        {Normal, promote, "", "e7e8k", 0},
        {Crazyhouse, empty, "P", "P@e4", 1},
        {Crazyhouse, empty, "P", "p@e4", 1},
        {Crazyhouse, empty, "P", "P@e1", 0},
        {Crazyhouse, empty, "P", "N@e4", 0},
        {Normal, empty, "P", "P@e4", 0},
        {Normal, "4k3/8/8/8/1b6/8/3N4/4K3 w - -", "", "d2e4", 0},  // pinned
        // Losers: a legal capture must be taken; an illegal one or a quiet
        // promotion obliges nothing.
        {Losers, losers_capture, "", "e4d5", 1},
        {Losers, losers_capture, "", "e4e5", 0},
        {Normal, losers_capture, "", "e4e5", 1},
        {Losers, losers_pinned, "", "e1f1", 1},
        {Losers, losers_pinned, "", "d2e4", 0},
        {Losers, losers_promote, "", "e1f1", 1},
        {Losers, losers_promote, "", "a7a8q", 1},
    };
    for (const Case& c : cases) {
        set_up(pos, c.variant, c.fen, c.white_hand, "");
        // The board and the hands have separate keys. A drop tried during matching touches both,
        // so both are compared afterwards, also for words that match nothing.
        const uint32_t key = pos.hash_key;
        const uint32_t hand_key = pos.hold_key;
        Move m = null_move;
        EXPECT_EQ(match_input_move(pos, c.word, &m), c.matched) << c.fen << " '" << c.word << "'";
        if (c.matched) {
            // The move matched is the one typed (letters in either case).
            std::string typed = c.word;
            // The move found is turned back into text, so a match on the wrong move fails too.
            // Both texts are lowered first, since E2E4 comes back as e2e4 and White's p@e4 as
            // P@e4. The cast to unsigned char is needed because tolower is undefined for negative
            // char values.
            std::string found = coord(m);
            for (std::string* t : {&typed, &found})
                for (char& ch : *t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_EQ(found, typed);
        }
        EXPECT_EQ(pos.hash_key, key);
        EXPECT_EQ(pos.hold_key, hand_key);
        EXPECT_EQ(pos.ply, 0);
    }
}
