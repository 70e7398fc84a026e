// Opening books and learning: text-book reading and choice, binary-book
// probing and result learning on real GDBM files, and the learn-file ring.
#include <gdbm.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/record.h"
#include "board/state.h"
#include "book/binbook.h"
#include "book/bookbuild.h"
#include "book/learn.h"
#include "book/textbook.h"
#include "engine_setup.h"
#include "frontend/loop.h"
#include "search/hash.h"

namespace {

// Each test runs in a fresh directory of its own, from the start position.
class BookTest : public ::testing::Test {
protected:
    // The code under test opens books and learn files by bare names, so moving into an empty
    // directory keeps one test's files from reaching another.
    void SetUp() override {
        old_dir_ = std::filesystem::current_path();
        // mkdtemp writes the generated name back into its argument, so this must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/torva-book-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // The order matters: learn files still open are closed first, then the process leaves the
        // directory, and only then is it deleted.
        close_learn_files();
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }

    // Binary mode keeps \r\n as written, which the line-ending case relies on. The temporary
    // stream closes at the end of the statement, so the text is on disk before the next load.
    static void write_file(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }

    std::filesystem::path old_dir_;
    std::string dir_;
};

// Plays a coordinate move as the command loop does, keeping the game record
// and the book line.
void play(Position& pos, const char* text) {
    // A failed ASSERT here returns from play only; the calling test carries on with the position
    // unchanged.
    Move m;
    ASSERT_TRUE(match_input_move(pos, text, &m)) << text;
    // The ply is zeroed on both sides of the move, so a game move is made from the root and leaves
    // the position at the root for the next probe.
    pos.ply = 0;
    make_one_move(pos, m);
    pos.ply = 0;
    // The ply goes up first so that the new position gets its own slot and the earlier ones stay
    // available for the repetition check.
    game_record.ply += 1;
    record_position(game_record, pos, game_record.ply);
    // Moves are joined without separators, the same form as a loaded text-book line: after e2e4
    // and e7e5 the line reads "e2e4e7e5", which can be compared as a prefix.
    std::strcat(book_line, text);
    book_line_plies += 1;
}

std::string coord_text(const Move& m) {
    char text[MOVE_TEXT_SIZE];
    format_coord(text, m);
    return text;
}

// ---- Text books --------------------------------------------------------------

TEST_F(BookTest, TextBookLinesFollowTheFileFormat) {
    // Pairs the raw file text with the lines expected after loading, with spaces, comments and
    // marks removed.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // Slashes open and close a comment, which may span lines without ending the book line. A line
    // counts once its newline is reached outside a comment, so "d2d4 /never closed" and a last
    // "d2d4" without newline are both dropped. Lines holding no move take no slot.
    const Case cases[] = {
        {"e2e4 e7e5 g1f3\ne2e4e7e5g1f3\n", {"e2e4e7e5g1f3", "e2e4e7e5g1f3"}},
        {"e2e4\t/a comment\nover two lines/ e7e5\n", {"e2e4e7e5"}},
        {"e2e4 /inside/ e7e5\n", {"e2e4e7e5"}},
        {"e2e4\nd2d4 /never closed\nc2c4\n", {"e2e4"}},
        {"e2e4\nd2d4", {"e2e4"}},
        {"e2e4\r\nd2d4\r\n", {"e2e4", "d2d4"}},
        {"\n   \n!?\n/only a comment/\n\t\ne2e4\n", {"e2e4"}},
    };
    for (const Case& c : cases) {
        write_file("normal.opn", c.text);
        ASSERT_EQ(load_text_book(), 1);
        // The count is a fatal check because the loop below indexes text_book.lines by the
        // expected size.
        ASSERT_EQ(text_book.line_count, static_cast<int>(c.lines.size())) << c.text;
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(text_book.lines[i], c.lines[i]) << c.text;
    }
}

TEST_F(BookTest, TextBookKeepsEightyCharactersAndFourThousandLines) {
    std::string line;
    // 25 moves of four characters make 100, so the cut at 80 falls on a move boundary and keeps 20
    // whole moves.
    for (int i = 0; i < 25; ++i) line += "g1f3";
    write_file("normal.opn", line + "\n");
    ASSERT_EQ(load_text_book(), 1);
    EXPECT_EQ(text_book.line_count, 1);
    EXPECT_EQ(std::strlen(text_book.lines[0]), 80u);

    std::string many;
    for (int i = 0; i < 4000; ++i) many += "e2e4\n";
    many += "d2d4!\n";  // the 4001st line and its mark are not read
    write_file("normal.opn", many);
    ASSERT_EQ(load_text_book(), 1);
    EXPECT_EQ(text_book.line_count, 4000);
    // Index 3999 is the last line kept. Had the reader gone on to the mark in "d2d4!", it could
    // have landed on this line's first move.
    EXPECT_EQ(text_book.marks[3999][1], MarkNone);

    std::remove("normal.opn");
    // A missing file returns 0 and also empties the book, so lines from the previous load cannot
    // be chosen by mistake.
    EXPECT_EQ(load_text_book(), 0);
    EXPECT_EQ(text_book.line_count, 0);
}

TEST_F(BookTest, TextBookMarksBelongToTheMoveJustRead) {
    write_file("normal.opn",
               "e2e4! e7e5? g1f3!? b8c6?! f1b5= a7a6!! b5a4??\n"
               "!e2e4 e7e5 ! ?\n"
               "e2e4 d7d5= ! \n");
    ASSERT_EQ(load_text_book(), 1);
    const int first[] = {MarkNone,  MarkGood,  MarkBad,     MarkInteresting,
                         MarkDubious, MarkEven, MarkDubious, MarkInteresting};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(text_book.marks[0][k], first[k]) << "move " << k;
    // A mark before the first move is dropped; marks apart overwrite.
    EXPECT_EQ(text_book.marks[1][0], MarkNone);
    EXPECT_EQ(text_book.marks[1][1], MarkNone);
    // In "e7e5 ! ?" the space keeps the two marks from pairing, so the later "?" replaces the "!"
    // and the result is MarkBad, not MarkInteresting.
    EXPECT_EQ(text_book.marks[1][2], MarkBad);
    EXPECT_EQ(text_book.marks[2][2], MarkGood);
}

// Seeds spread over the generator's state: the first output after seeding
// with neighbouring numbers differs only a little.
uint32_t spread_seed(int i) { return static_cast<uint32_t>(i) * 2654435761u; }

// How often each move text is chosen over n seeds.
std::map<std::string, int> choices(Position& pos, int n) {
    std::map<std::string, int> seen;
    for (int seed = 1; seed <= n; ++seed) {
        // Reseeding before each pick makes the result depend on the seed number alone, so the
        // counts are the same on every run.
        seed_random(spread_seed(seed));
        // The pick prints a line of its own; capturing it keeps thousands of them out of the test
        // output.
        testing::internal::CaptureStdout();
        const Move m = pick_text_book_move(pos);
        testing::internal::GetCapturedStdout();
        // A destination of 0 is how the pick reports that it has no move.
        seen[m.to == 0 ? "none" : coord_text(m)] += 1;
    }
    return seen;
}

TEST_F(BookTest, TextBookChoiceFollowsTheMarks) {
    Position& pos = game_position();
    // One move marked good shuts out the unmarked ones, so d2d4 and c2c4 get no share at all in
    // 200 picks.
    write_file("normal.opn", "e2e4!\nd2d4\nc2c4\n");
    load_text_book();
    EXPECT_EQ(choices(pos, 200), (std::map<std::string, int>{{"e2e4", 200}}));

    write_file("normal.opn", "d2d4\nc2c4\ne2e4!\n");  // a later good move empties the list
    load_text_book();
    EXPECT_EQ(choices(pos, 200), (std::map<std::string, int>{{"e2e4", 200}}));

    // Bad and dubious moves are passed over, which leaves the unmarked d2d4 as the sole candidate.
    write_file("normal.opn", "e2e4?\nd2d4\ng1f3?!\n");
    load_text_book();
    EXPECT_EQ(choices(pos, 200), (std::map<std::string, int>{{"d2d4", 200}}));

    // A move that is not legal here, or a line that ends, gives nothing.
    write_file("normal.opn", "e2e5\ne7e5\n");
    load_text_book();
    EXPECT_EQ(choices(pos, 5), (std::map<std::string, int>{{"none", 5}}));
}

TEST_F(BookTest, TextBookWeighsMovesByTheLinesThatShareThem) {
    Position& pos = game_position();
    // After e2e4 four of the five lines still match. Three continue e7e5 and one c7c5, so e7e5
    // should come up 3/4 of the time; the d2d4 line no longer counts.
    write_file("normal.opn", "e2e4 e7e5\ne2e4 e7e5 g1f3\ne2e4 c7c5\ne2e4 e7e5 f2f4\nd2d4 d7d5\n");
    load_text_book();
    play(pos, "e2e4");
    testing::internal::CaptureStdout();
    pick_text_book_move(pos);
    // The printed number counts matching lines, not distinct moves: 4 here, although there are
    // just two different replies.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Book moves: 4\n");

    const int n = 4000;
    std::map<std::string, int> seen = choices(pos, n);
    EXPECT_EQ(seen["e7e5"] + seen["c7c5"], n);
    // With 4000 picks the standard deviation of the share is about 0.007, so a margin of 0.03
    // leaves room for chance but would still expose equal weighting of the two moves.
    EXPECT_NEAR(seen["e7e5"] / double(n), 0.75, 0.03);
}

// ---- Binary books ------------------------------------------------------------

// The legal move (by the rules of chess: a capture the variant obliges
// aside) with the given coordinate text.
bool find_legal_move(Position& pos, const char* text, Move* out) {
    MoveList list;
    generate_moves(pos, list);
    const int n = pos.gen_count;
    for (int i = 0; i < n; ++i) {
        // The generated list may hold moves that leave the king in check, so a text match alone is
        // not enough. Comparing the text first spares the legality test for the other moves.
        if (coord_text(list[i]) != text || !is_legal_move(pos, list, i)) continue;
        *out = list[i];
        return true;
    }
    return false;
}

// Writes a book whose records are the positions after the given moves
// from the current position, with the given counts.
void write_book(Position& pos, const std::vector<std::pair<const char*, uint32_t>>& records) {
    // GDBM_NEWDB truncates an existing file, so a second write_book in the same test replaces the
    // book and does not add to it.
    GDBM_FILE db = gdbm_open(binary_book_name(), BOOK_BLOCK_SIZE, GDBM_NEWDB, 0664, nullptr);
    ASSERT_NE(db, nullptr);
    for (const auto& r : records) {
        Move m;
        ASSERT_TRUE(find_legal_move(pos, r.first, &m)) << r.first;
        const int saved_ply = pos.ply;
        make_one_move(pos, m);
        unsigned char key[4], value[4];
        // The key must be taken between making and unmaking the move, since a book record
        // describes the position reached, not the one the move is played from. Key and count are
        // both four little-endian bytes.
        put_u32_le(key, book_key(pos));
        put_u32_le(value, r.second);
        unmake_one_move(pos, m);
        pos.ply = saved_ply;
        datum k = {reinterpret_cast<char*>(key), 4};
        datum v = {reinterpret_cast<char*>(value), 4};
        gdbm_store(db, k, v, GDBM_REPLACE);
    }
    gdbm_close(db);
}

// Reads a count straight from the file, apart from the engine's own probing. An unopenable book,
// an absent key and a value of the wrong size all give 0xdeadbeef, which no test expects as a
// count.
uint32_t stored_count(uint32_t key) {
    GDBM_FILE db = gdbm_open(binary_book_name(), BOOK_BLOCK_SIZE, GDBM_READER, 0, nullptr);
    if (!db) return 0xdeadbeef;
    unsigned char k[4];
    put_u32_le(k, key);
    datum d = gdbm_fetch(db, {reinterpret_cast<char*>(k), 4});
    uint32_t count = d.dptr && d.dsize == 4 ? get_u32_le(reinterpret_cast<unsigned char*>(d.dptr)) : 0xdeadbeef;
    // gdbm_fetch hands back malloc'ed memory that the caller owns. On a miss the pointer is null,
    // which free accepts.
    std::free(d.dptr);
    gdbm_close(db);
    return count;
}

TEST_F(BookTest, ProbingListsHitsAndCutsBelowFive) {
    Position& pos = game_position();
    // The three counts lie on both sides of the limit: g1f3 with 4 is still listed and counted as
    // raw, but does not survive the cut.
    write_book(pos, {{"e2e4", 100}, {"d2d4", 10}, {"g1f3", 4}});
    seed_random(7);
    testing::internal::CaptureStdout();
    const Move m = pick_binary_book_move(pos);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Move e2e4: 100 times played\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Move d2d4: 10 times played\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Move g1f3: 4 times played\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Book moves: raw: 3 cut : 2\n"), std::string::npos) << out;
    EXPECT_TRUE(coord_text(m) == "e2e4" || coord_text(m) == "d2d4");
    // Probing remembers the position it was asked about and its side to move, not the position
    // after the chosen move.
    EXPECT_EQ(book_learn_key, pos.hash_key);
    EXPECT_EQ(book_learn_black, 0);

    // Over many seeds the second wins only when its bonus beats the first's
    // by more than 90 of 135: about one time in eighteen.
    int second = 0;
    // The counts differ by 100 - 10 = 90. For two independent bonuses spread evenly over 135, the
    // second leads by more than 90 with chance (45/135)^2 / 2 = 1/18, about 0.0556.
    const int n = 3000;
    for (int seed = 1; seed <= n; ++seed) {
        seed_random(spread_seed(seed));
        testing::internal::CaptureStdout();
        second += coord_text(pick_binary_book_move(pos)) == "d2d4";
        testing::internal::GetCapturedStdout();
    }
    EXPECT_NEAR(second / double(n), 0.0556, 0.02);
}

// Losers: while a capture is legal only captures may be played, and
// neither book offers another move (a quiet book move there was played
// against a peer and forfeited the game).
TEST_F(BookTest, LosersBooksOfferOnlyCapturesWhileOneIsLegal) {
    Position& pos = game_position();
    variant = Losers;
    // The two lines would weigh the same if the capture rule were ignored, so g1f3 would turn up
    // in about half of the 50 picks.
    write_file("losers.opn", "e2e4 d7d5 g1f3\ne2e4 d7d5 e4d5\n");
    ASSERT_EQ(load_text_book(), 1);
    play(pos, "e2e4");
    play(pos, "d7d5");
    EXPECT_EQ(choices(pos, 50), (std::map<std::string, int>{{"e4d5", 50}}));
    // find_legal_move leaves the duty to capture aside, so the quiet g1f3 can be stored, and with
    // ten times the count of the capture.
    write_book(pos, {{"g1f3", 100}, {"e4d5", 10}});
    seed_random(7);
    testing::internal::CaptureStdout();
    const Move m = pick_binary_book_move(pos);
    const std::string out = testing::internal::GetCapturedStdout();
    // The quiet move is missing from the listing and from the raw count, so it is filtered out
    // before the cut and the weighing.
    EXPECT_EQ(out, "Move e4d5: 10 times played\nBook moves: raw: 1 cut : 1\n");
    EXPECT_EQ(coord_text(m), "e4d5");
    // Without a legal capture the quiet move is offered again.
    variant = Normal;
    // The text book loaded above is still in memory; just the variant has changed. A count of 1
    // means the key is in the map, so g1f3 was picked at least once in five seeds.
    EXPECT_EQ(choices(pos, 5).count("g1f3"), 1u);
}

TEST_F(BookTest, WeightedPickKeepsTheFirstOfEqualWeightsAndAlwaysTheOnlyOne) {
    const uint32_t one[] = {5};
    const uint32_t even[] = {50, 50};
    int first = 0;
    for (int seed = 1; seed <= 2000; ++seed) {
        seed_random(spread_seed(seed));
        EXPECT_EQ(pick_weighted(one, 1), 0);
        // Seeding again gives this pick the same generator state as the one before, whatever that
        // one consumed.
        seed_random(spread_seed(seed));
        first += pick_weighted(even, 2) == 0;
    }
    EXPECT_NEAR(first / 2000.0, 0.5, 0.05);
    // Equal bonuses (the same random output twice) leave the first ahead.
    const uint32_t zero[] = {0, 0};
    EXPECT_EQ(pick_weighted(zero, 2), 0);
}

TEST_F(BookTest, ProbingWithoutCandidatesKeepsTheLearningKey) {
    Position& pos = game_position();
    write_book(pos, {{"e2e4", 4}});
    // An arbitrary non-zero marker: if the failed probe stored its own position, the marker would
    // be gone and a later result would be learned against the wrong record.
    book_learn_key = 1234;
    testing::internal::CaptureStdout();
    const Move m = pick_binary_book_move(pos);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Move e2e4: 4 times played\nBook moves: raw: 1 cut : 0\n");
    EXPECT_EQ(m.to, 0);
    EXPECT_EQ(book_learn_key, 1234u);
}

TEST_F(BookTest, ProbingStopsTheBooksWhenAMoveWouldRepeat) {
    Position& pos = game_position();
    // The book must exist here, or the probe would report a missing book before it came to the
    // repetition check.
    write_book(pos, {{"e2e4", 50}});
    // The start position counts as the first occurrence and returns after four plies. Seven plies
    // are played, so Black's f6g8 would complete the second round trip. play records each
    // position, which the check depends on.
    for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}) play(pos, m);
    // Black's knight back to g8 repeats the start position a third time.
    testing::internal::CaptureStdout();
    const Move m = pick_binary_book_move(pos);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Anti-book-rep-trick...\n");
    EXPECT_EQ(m.to, 0);
    // The line holds seven plies at this point, so 50 was set by the probe itself; pushing the
    // count that high is how it ends book play for the game.
    EXPECT_EQ(book_line_plies, 50);
    EXPECT_EQ(pos.ply, 0);
}

TEST_F(BookTest, MissingDamagedOrForeignBooksAreNotFound) {
    Position& pos = game_position();
    testing::internal::CaptureStdout();
    EXPECT_EQ(pick_binary_book_move(pos).to, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No BinBook found.\n");

    // nbook.bin is the book's name in normal chess. A file that GDBM refuses to open is reported
    // in the same way as no file.
    write_file("nbook.bin", "this is a text file, not a database\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(pick_binary_book_move(pos).to, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No BinBook found.\n");

    // A real book cut short: whatever the library makes of it, no crash and
    // no move that is not legal.
    write_book(pos, {{"e2e4", 50}, {"d2d4", 60}});
    const auto size = std::filesystem::file_size("nbook.bin");
    std::filesystem::resize_file("nbook.bin", size / 3);
    testing::internal::CaptureStdout();
    const Move m = pick_binary_book_move(pos);
    testing::internal::GetCapturedStdout();
    if (m.to != 0) {
        EXPECT_TRUE(coord_text(m) == "e2e4" || coord_text(m) == "d2d4");
    }
}

// The expected values show the step as a share of the count. Outcome 1 adds 40%, or 20% against a
// lower-rated opponent; outcome 0 takes 40%, or 20% against a higher-rated one; outcome 2 takes
// 20%. So 50 becomes 70, 60, 30 or 40.
TEST_F(BookTest, LearningStepsFollowTheRatings) {
    struct Case {
        int outcome;
        long own, opponent;
        uint32_t count, expected;
    };
    const Case cases[] = {
        {1, 2000, 2100, 50, 70}, {1, 2000, 2000, 50, 70}, {1, 2100, 2000, 50, 60},
        {0, 2000, 2100, 50, 40}, {0, 2000, 2000, 50, 30}, {0, 2100, 2000, 50, 30},
        {2, 2000, 2000, 50, 40}, {2, 2100, 2000, 50, 40},
        {2, 2000, 2000, 4, 2},   // a step below one in size is -2
        {1, 2000, 2000, 1, 5},   // ... or +4
        {0, 2000, 2000, 3, 2},   // -1.2 truncates to -1
        {0, 2000, 2000, 1, 0},   // -4 from 1 stops at zero
        {2, 2000, 2000, 0, 0},
    };
    for (const Case& c : cases) {
        // learned_count takes the ratings from these globals and not as arguments, so they have to
        // be set before each call.
        own_rating = c.own;
        opponent_rating = c.opponent;
        EXPECT_EQ(learned_count(c.outcome, c.count), c.expected)
            << c.outcome << " " << c.own << " " << c.opponent << " " << c.count;
    }
    own_rating = opponent_rating = 2000;
}

TEST_F(BookTest, ResultLearningUpdatesTheRememberedPosition) {
    Position& pos = game_position();
    // The record is the position after e2e4, so the move is then played to make that position
    // current and its key comparable with the stored one.
    write_book(pos, {{"e2e4", 50}});
    play(pos, "e2e4");
    const uint32_t after_e4 = book_key(pos);
    book_learn_key = 0;  // nothing probed in this game
    testing::internal::CaptureStdout();
    // A remembered key of 0 means there is nothing to learn from, so the call returns without
    // output even though a book is present.
    learn_from_result(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Black to move: the stored key is hash_key XOR 1.
    book_learn_key = pos.hash_key;
    book_learn_black = 1;
    // Makes sure the record being updated is the one write_book stored; if the key rule changed,
    // the test would stop here and not at a puzzling count.
    ASSERT_EQ(after_e4, pos.hash_key ^ 1u);
    testing::internal::CaptureStdout();
    learn_from_result(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Learning opening " + std::to_string(pos.hash_key) + ", old 50, new 30\n");
    EXPECT_EQ(stored_count(after_e4), 30u);

    // With the flag cleared the lookup uses hash_key without the XOR. The miss leaves the old
    // record at 30 and is reported, not stored as a new record.
    book_learn_black = 0;  // that key is not in the book
    testing::internal::CaptureStdout();
    learn_from_result(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No hit in hashed book, not learning.\n");
    EXPECT_EQ(stored_count(after_e4), 30u);

    std::filesystem::remove("nbook.bin");
    // A directory under the book's name cannot be opened as a database, nor can a new file be
    // created in its place.
    std::filesystem::create_directory("nbook.bin");
    testing::internal::CaptureStdout();
    learn_from_result(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No BinBook found, not learning.\n");
    // The key is a global that outlives the test, so it is cleared for whichever test runs next.
    book_learn_key = 0;
}

// ---- Learn files -------------------------------------------------------------

std::vector<unsigned char> file_bytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// There is no bounds check, so the callers assert the size of the buffer before reading from it.
uint32_t u32_at(const std::vector<unsigned char>& b, size_t at) { return get_u32_le(b.data() + at); }

// Writes the eight-byte header, the record count followed by the slot last written, and then
// zeroed bytes standing in for records of 20 bytes each.
void write_header(const char* name, uint32_t count, uint32_t last, size_t record_bytes = 0) {
    std::vector<unsigned char> b(8 + record_bytes, 0);
    put_u32_le(b.data(), count);
    put_u32_le(b.data() + 4, last);
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

TEST_F(BookTest, LearnFilesAreCreatedAndAnExistingFileIsKept) {
    Position& pos = game_position();
    // One header and one record make 8 + 20 = 28 bytes. The same size after opening shows that the
    // existing file was not truncated.
    write_header("bug.lrn", 1, 1, 20);
    std::filesystem::create_directory("standard.lrn");
    testing::internal::CaptureStdout();
    open_learn_files();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "standard.lrn is not a regular file; learning is off in normal chess.\n"
              "No suicide learn file.\n");
    EXPECT_EQ(learn_files[StandardLearn], nullptr);
    EXPECT_NE(learn_files[BugLearn], nullptr);
    // The message about the suicide file reports that it was missing; the non-null handle shows
    // that it was then created.
    EXPECT_NE(learn_files[SuicideLearn], nullptr);
    EXPECT_EQ(std::filesystem::file_size("bug.lrn"), 28u);
    // Learning in a variant whose file is missing writes nothing and goes on.
    testing::internal::CaptureStdout();
    learn_position(pos, 10, 1, 5);
    load_learned_positions();
    testing::internal::GetCapturedStdout();
}

TEST_F(BookTest, LearnRecordsFillTheRingAndWrapToSlotOne) {
    Position& pos = game_position();
    testing::internal::CaptureStdout();
    open_learn_files();
    testing::internal::GetCapturedStdout();

    play(pos, "e2e4");  // Black to move
    testing::internal::CaptureStdout();
    learn_position(pos, -35, 7, 12);
    char hash_text[16];
    std::snprintf(hash_text, sizeof hash_text, "%X", pos.hash_key);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("Learning score: -35  best: 7  depth:12  hash: ") + hash_text + "\n");
    std::vector<unsigned char> b = file_bytes("standard.lrn");
    ASSERT_EQ(b.size(), 28u);
    EXPECT_EQ(u32_at(b, 0), 1u);
    EXPECT_EQ(u32_at(b, 4), 1u);
    // The first byte holds the depth in its low seven bits and Black to move in the top bit: 128 +
    // 12 = 140. The best-move index 7 follows at offset 4; just these first eight bytes are
    // compared.
    const unsigned char expected[20] = {140, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b.data() + 8, expected, 8), 0);
    EXPECT_EQ(u32_at(b, 16), pos.hash_key);
    EXPECT_EQ(u32_at(b, 20), pos.hold_key);
    EXPECT_EQ(static_cast<int32_t>(u32_at(b, 24)), -35);

    // A full ring: the next record overwrites slot 1 and the count stops at
    // 50000.
    close_learn_files();
    // Slot n starts at byte 8 + 20 * (n - 1). With slot 49999 written last, the next record goes
    // to slot 1 at byte 8 and the one after to slot 2 at byte 28, so the file does not grow.
    write_header("standard.lrn", 49999, 49999, 20 * 49999);
    testing::internal::CaptureStdout();
    open_learn_files();
    learn_position(pos, 20, 300, 3);
    learn_position(pos, 21, 2, 4);
    testing::internal::GetCapturedStdout();
    b = file_bytes("standard.lrn");
    ASSERT_EQ(b.size(), 8u + 20 * 49999);
    // The first record raises the count from 49999 to 50000 and the second leaves it there, while
    // the last-slot field has moved on to 2.
    EXPECT_EQ(u32_at(b, 0), 50000u);
    EXPECT_EQ(u32_at(b, 4), 2u);
    EXPECT_EQ(b[8], 128 + 3);
    // The best-move index is stored in a single byte, so 300 comes back as 300 - 256 = 44.
    EXPECT_EQ(b[12], 300 & 255);
    EXPECT_EQ(b[28], 128 + 4);
    EXPECT_EQ(b[8 + 20 * 2], 0);  // slot 3 untouched

    // A damaged header never sends a record outside the ring.
    close_learn_files();
    write_header("standard.lrn", 0xfffffff0u, 123456789u);
    testing::internal::CaptureStdout();
    open_learn_files();
    learn_position(pos, 1, 1, 3);
    testing::internal::GetCapturedStdout();
    b = file_bytes("standard.lrn");
    // The file held nothing but the bad header. Learning starts over at slot 1, which gives 28
    // bytes again, where a seek by the stored slot number would have made a huge file.
    ASSERT_EQ(b.size(), 28u);
    EXPECT_EQ(u32_at(b, 0), 1u);
    EXPECT_EQ(u32_at(b, 4), 1u);

    // Losers has no learn file.
    variant = Losers;
    testing::internal::CaptureStdout();
    learn_position(pos, 1, 1, 3);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(file_bytes("standard.lrn"), b);
}

TEST_F(BookTest, LoadingStopsAtTheDamage) {
    clear_hash_tables();
    // Header says five, the file holds three whole records and a piece.
    std::vector<unsigned char> b(8 + 3 * 20 + 7, 0);
    put_u32_le(b.data(), 5);
    put_u32_le(b.data() + 4, 3);
    for (int i = 0; i < 3; ++i) {
        unsigned char* r = b.data() + 8 + 20 * i;
        // The third record differs on purpose: depth 100 does not fit a signed seven-bit field,
        // while 10 and 11 do. The keys are 1000003, 2000006 and 3000009, and the scores 0, -50 and
        // -100.
        LearnRecord rec{i == 2 ? 100 : 10 + i, i % 2, 3 + i, 1000003u * (i + 1), 0xc0ffee00u, -50 * i};
        encode_learn_record(rec, r);
    }
    std::ofstream("standard.lrn", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    testing::internal::CaptureStdout();
    open_learn_files();
    testing::internal::GetCapturedStdout();
    load_learned_positions();

    int found = 0;
    // Scanning the whole table, not just the three expected slots, would also reveal an entry made
    // from the partial record. A key of 0 marks an empty slot.
    for (int i = 0; i < tt_entries; ++i)
        if (always_table[i].key != 0) ++found;
    EXPECT_EQ(found, 3);
    const HashEntry& third = always_table[3000009u % tt_entries];
    EXPECT_EQ(third.key, 3000009u);
    EXPECT_EQ(third.depth(), 100 - 128);  // depth bits read as a signed 7-bit number
    EXPECT_EQ(third.black_to_move(), 0u);
    EXPECT_EQ(third.move_index(), 5);
    EXPECT_EQ(third.score, -100);
    EXPECT_EQ(third.bound(), static_cast<uint32_t>(HashExact));
    const HashEntry& second = always_table[2000006u % tt_entries];
    EXPECT_EQ(second.black_to_move(), 1u);
    EXPECT_EQ(second.depth(), 11);
    // The hash tables are shared by all tests in the process, so the loaded entries must not stay
    // behind.
    clear_hash_tables();
}

}  // namespace

namespace {

// ---- Shipped sample data -----------------------------------------------------

// Every move of the shipped opening lines is the engine's algebraic text of
// a legal move, so `book` reads each line to its end.
TEST_F(BookTest, ShippedOpeningLinesPlayThrough) {
    Position& pos = game_position();
    struct Lines {
        const char* file;
        int of_variant;
    };
    for (const Lines& l : {Lines{"normal-lines.txt", Normal}, Lines{"crazyhouse-lines.txt", Crazyhouse}}) {
        // The fixture has changed the working directory, so the shipped files are reached through
        // the source path set at build time.
        std::ifstream in(std::string(TORVA_SOURCE_DIR) + "/books/" + l.file);
        ASSERT_TRUE(in.good()) << l.file;
        variant = l.of_variant;
        int count = 0;
        for (std::string text; std::getline(in, text);) {
            if (text.empty() || text[0] == '#') continue;
            ++count;
            new_game_position(pos);
            // The keys are rebuilt from the new board, since the previous line of moves left them
            // describing another position.
            compute_keys(pos);
            pos.ply = 0;
            std::istringstream words(text);
            int at = 0;
            for (std::string word; words >> word; ++at) {
                MoveList list;
                generate_moves(pos, list);
                const int n = pos.gen_count;
                bool played = false;
                for (int i = 0; i < n && !played; ++i) {
                    char san[MOVE_TEXT_SIZE];
                    // The text is formed before the move is made, because it describes a move from
                    // the current position.
                    format_san(pos, san, list[i]);
                    if (word != san) continue;
                    make_move(pos, list, i);
                    played = move_was_legal(pos, list, i);
                    // A generated move can have the right text and still be illegal. It is taken
                    // back and the search goes on, as a legal move with the same text may follow.
                    if (!played) unmake_move(pos, list, i);
                }
                ASSERT_TRUE(played) << l.file << " line " << count << " move " << at + 1 << " " << word;
                pos.ply = 0;
            }
        }
        // Without this floor an empty or fully commented-out file would pass without a single move
        // being tested.
        EXPECT_GT(count, 20) << l.file;
    }
}

// Every line of the shipped text books is a sequence of legal moves in its
// variant, so each of its moves can be chosen.
TEST_F(BookTest, ShippedTextBooksHoldLegalLines) {
    Position& pos = game_position();
    for (int v : {Normal, Crazyhouse, Bughouse, Suicide, Losers}) {
        variant = v;
        // load_text_book opens its file by a relative name, so the test enters the books directory
        // for the load and then returns. If the assertion ends the test in between, TearDown still
        // restores the original directory.
        std::filesystem::current_path(std::string(TORVA_SOURCE_DIR) + "/books");
        ASSERT_EQ(load_text_book(), 1) << "variant " << v;
        std::filesystem::current_path(dir_);
        ASSERT_GT(text_book.line_count, 3);
        for (int i = 0; i < text_book.line_count; ++i) {
            new_game_position(pos);
            compute_keys(pos);
            pos.ply = 0;
            const std::string line = text_book.lines[i];
            // The line is cut into four-character moves below; a remainder would mean a truncated
            // move.
            ASSERT_EQ(line.size() % 4, 0u) << line;
            for (size_t at = 0; at < line.size(); at += 4) {
                Move m;
                ASSERT_TRUE(match_input_move(pos, line.substr(at, 4).c_str(), &m)) << v << ": " << line;
                make_one_move(pos, m);
                pos.ply = 0;
            }
        }
    }
}

TEST_F(BookTest, RecordsWithScoresBeyondMateAreNotLoaded) {
    clear_hash_tables();
    std::vector<unsigned char> b(8 + 3 * 20, 0);
    put_u32_le(b.data(), 3);
    put_u32_le(b.data() + 4, 3);
    // MATE itself is the highest score accepted. MATE + 1 tests the upper edge, and -2147483643,
    // close to the smallest 32-bit integer, tests that large negative scores are refused too.
    const int scores[3] = {MATE, MATE + 1, -2147483643};
    for (int i = 0; i < 3; ++i) {
        LearnRecord rec{10, 0, 3, 1000003u * (i + 1), 0xc0ffee00u, scores[i]};
        encode_learn_record(rec, b.data() + 8 + 20 * i);
    }
    std::ofstream("standard.lrn", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    testing::internal::CaptureStdout();
    open_learn_files();
    testing::internal::GetCapturedStdout();
    load_learned_positions();
    EXPECT_EQ(always_table[1000003u % tt_entries].key, 1000003u);
    // The header and the file size agree here, so the two empty slots come from the score check
    // and not from the loader running out of data.
    EXPECT_EQ(always_table[2000006u % tt_entries].key, 0u);
    EXPECT_EQ(always_table[3000009u % tt_entries].key, 0u);
    clear_hash_tables();
}

}  // namespace
