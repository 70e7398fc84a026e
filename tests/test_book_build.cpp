// The `book` command run by the real binary: the database it leaves is read
// back through the library and compared with the positions expected from
// the games; set-up failures end the program with status 1; an own search
// leaves a learn record for every position it searched.
#include <gdbm.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/attacks.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/bookbuild.h"
#include "frontend/loop.h"

namespace {

struct RunResult {
    int status;
    std::string out;
};

// Runs the engine in dir with input on standard input.
RunResult run_in(const std::string& dir, const std::string& input) {
    std::ofstream(dir + "/input.txt") << input;
    const std::string command =
        "cd " + dir + " && " + TORVA_BINARY + " < input.txt > output.txt 2> errors.txt";
    const int status = std::system(command.c_str());
    std::stringstream out;
    out << std::ifstream(dir + "/output.txt").rdbuf();
    std::stringstream err;
    err << std::ifstream(dir + "/errors.txt").rdbuf();
    EXPECT_EQ(err.str().find("runtime error:"), std::string::npos) << err.str();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.str()};
}

class BookBuildRun : public ::testing::Test {
protected:
    void SetUp() override {
        Position& pos = game_position();
        char pattern[] = "/tmp/torva-build-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        init_zobrist(pos);
        variant = Normal;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    std::string dir_;
};

// Every record of a book file, key to count.
std::map<uint32_t, uint32_t> records_of(const std::string& file) {
    std::map<uint32_t, uint32_t> out;
    GDBM_FILE db = gdbm_open(file.c_str(), BOOK_BLOCK_SIZE, GDBM_READER, 0, nullptr);
    EXPECT_NE(db, nullptr) << file;
    if (!db) return out;
    datum key = gdbm_firstkey(db);
    while (key.dptr) {
        datum next = gdbm_nextkey(db, key);
        datum value = gdbm_fetch(db, key);
        EXPECT_EQ(key.dsize, 4);
        EXPECT_EQ(value.dsize, 4);
        if (key.dsize == 4 && value.dsize == 4)
            out[get_u32_le(reinterpret_cast<unsigned char*>(key.dptr))] =
                get_u32_le(reinterpret_cast<unsigned char*>(value.dptr));
        std::free(value.dptr);
        std::free(key.dptr);
        key = next;
    }
    gdbm_close(db);
    return out;
}

// Book keys of the positions after each coordinate move, from the start.
std::vector<uint32_t> keys_along(Position& pos, const std::vector<const char*>& moves) {
    new_game_position(pos);
    compute_keys(pos);
    pos.ply = 0;
    std::vector<uint32_t> keys;
    for (const char* text : moves) {
        Move m;
        EXPECT_TRUE(match_input_move(pos, text, &m)) << text;
        make_one_move(pos, m);
        keys.push_back(book_key(pos));
    }
    pos.ply = 0;
    return keys;
}

std::string fixture(const char* name) {
    std::stringstream s;
    s << std::ifstream(std::string(TORVA_SOURCE_DIR) + "/tests/" + name, std::ios::binary).rdbuf();
    return s.str();
}

TEST_F(BookBuildRun, TheBookHoldsExactlyThePositionsOfFiveOrMoreGames) {
    Position& pos = game_position();
    // Eight of the nine games reach 1. e4 e5 2. Nf3 Nc6 (one through a
    // "2..." move number, one in CR LF lines); 3. Bb5 is in three and is
    // weeded; the rest are in one game each.
    write("games.pgn", fixture("sessions/book_build.d/games.pgn"));
    const RunResult r = run_in(dir_, "book\ngames.pgn\n100000\nquit\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Size of KeyCache (bytes): .......Illegal move from PGN!\n"
                         "Game: 7 Move: Nce2\n..\nWeeding book moves.\n"
                         "Weeded 1 moves.\nWeeded 0 moves.\n4 unique positions.\n"
                         "Reorganizing BinBook.\nDone.\n"),
              std::string::npos)
        << r.out;
    const std::vector<uint32_t> keys = keys_along(pos, {"e2e4", "e7e5", "g1f3", "b8c6"});
    std::map<uint32_t, uint32_t> expected;
    for (uint32_t k : keys) expected[k] = 7;
    EXPECT_EQ(records_of(dir_ + "/nbook.bin"), expected);
}

// Lines of text in order, each found after the one before.
void expect_in_order(const std::string& out, const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& w : wanted) {
        const size_t found = out.find(w, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << w << "\n" << out;
        at = found + w.size();
    }
}

// The engine plays the book's only move at each turn, and the results
// of the game then move the count of the last book position.
TEST_F(BookBuildRun, TheEnginePlaysFromTheBookAndLearnsFromResults) {
    Position& pos = game_position();
    write("games.pgn", fixture("sessions/book_build.d/games.pgn"));
    write("torva.rc", "300000\n200000\n200000\n1.0\n1\n1\n0\n1\n1\n");
    const RunResult r = run_in(dir_,
                               "book\ngames.pgn\n100000\nxboard\neasy\nnew\ngo\ne7e5\n"
                               "result 1-0 {White mates}\nresult 0-1 {Black mates}\n"
                               "result 1/2-1/2 {Draw}\nquit\n");
    ASSERT_EQ(r.status, 0);
    const uint32_t after_e5 = keys_along(pos, {"e2e4", "e7e5"})[1];
    const std::string learning = "Learning opening " + std::to_string(after_e5);
    expect_in_order(r.out, {"Done.\n", "Move e2e4: 7 times played\nBook moves: raw: 1 cut : 1\n",
                            "0 0 0 0 e4 (Book Move)\n", "move e2e4\n",
                            "Move g1f3: 7 times played\nBook moves: raw: 1 cut : 1\n",
                            "0 0 0 0 Nf3 (Book Move)\n", "move g1f3\n",
                            learning + ", old 7, new 9\n",    // won: +0.4 x 7 truncated
                            learning + ", old 9, new 6\n",    // lost: -3.6 truncated
                            learning + ", old 6, new 5\n"});  // drawn: -1.2 truncated
    EXPECT_EQ(records_of(dir_ + "/nbook.bin")[after_e5], 5u);
}

TEST_F(BookBuildRun, PositionsSharingAKeyCacheSlotShareItsFreeHits) {
    Position& pos = game_position();
    std::string pgn;
    for (int i = 0; i < 5; ++i) pgn += "[Round \"" + std::to_string(i) + "\"]\n1. e4 e5 *\n\n";
    write("five.pgn", pgn);
    // Five games: each position is free twice, then counted 2, 3, 4: weeded.
    RunResult r = run_in(dir_, "book\nfive.pgn\n1000\nquit\n");
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(".....\nWeeding book moves.\nWeeded 2 moves.\nWeeded 0 moves.\n0 unique positions."),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(records_of(dir_ + "/nbook.bin").empty());

    // One slot for all: the two free hits go to the first game's positions,
    // so both reach 5 and stay.
    r = run_in(dir_, "book\nfive.pgn\n1\nquit\n");
    ASSERT_EQ(r.status, 0);
    const std::vector<uint32_t> keys = keys_along(pos, {"e2e4", "e7e5"});
    EXPECT_EQ(records_of(dir_ + "/nbook.bin"),
              (std::map<uint32_t, uint32_t>{{keys[0], 5}, {keys[1], 5}}));
}

// A game of 42 plies in which no position repeats, written by the engine's
// own algebraic notation: in six copies every position of its first 40
// plies reaches the book with 5, the last two none.
TEST_F(BookBuildRun, OnlyTheFirstFortyPliesOfAGameCount) {
    Position& pos = game_position();
    new_game_position(pos);
    compute_keys(pos);
    pos.ply = 0;
    std::string text;
    std::vector<uint32_t> keys;
    std::vector<std::string> coords;
    for (int p = 0; p < 42; ++p) {
        MoveList list;
        generate_moves(pos, list);
        const int n = pos.gen_count;
        int legal[MAX_MOVES];
        const int count = legal_move_indices(pos, list, n, legal);
        ASSERT_GT(count, 0);
        const Move m = list[legal[(p * 7 + 3) % count]];
        char san[MOVE_TEXT_SIZE];
        format_san(pos, san, m);
        if (p % 2 == 0) text += std::to_string(p / 2 + 1) + ". ";
        text += std::string(san) + " ";
        make_one_move(pos, m);
        keys.push_back(book_key(pos));
    }
    pos.ply = 0;
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = 0; j < i; ++j) ASSERT_NE(keys[i], keys[j]) << "ply " << i;
    std::string pgn;
    for (int g = 0; g < 6; ++g) pgn += "[Round \"" + std::to_string(g) + "\"]\n" + text + "1-0\n\n";
    write("long.pgn", pgn);
    const RunResult r = run_in(dir_, "book\nlong.pgn\n1000003\nquit\n");
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<uint32_t, uint32_t> expected;
    for (int p = 0; p < 40; ++p) expected[keys[p]] = 5;
    EXPECT_EQ(records_of(dir_ + "/nbook.bin"), expected);
}

TEST_F(BookBuildRun, SetUpFailuresEndTheProgramWithStatusOne) {
    struct Case {
        const char* input;
        bool book_is_directory;
        const char* message;
    };
    const Case cases[] = {
        {"book\nno-such.pgn\n", false, "PGN book not found!\n"},
        {"book\ngames.pgn\n100\n", true, "Error opening binbook.\n"},
    };
    write("games.pgn", "1. e4 e5 *\n");
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir_ + "/nbook.bin");
        if (c.book_is_directory) std::filesystem::create_directory(dir_ + "/nbook.bin");
        const RunResult r = run_in(dir_, std::string(c.input) + "quit\n");
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_GE(r.out.size(), std::strlen(c.message));
        EXPECT_EQ(r.out.substr(r.out.size() - std::strlen(c.message)), c.message) << c.input;
    }
}

// A KeyCache size that cannot be used is refused before the database is
// opened: the book built before is still there, whole, and the engine goes
// on with the next command.
TEST_F(BookBuildRun, ARefusedKeyCacheSizeKeepsTheOldBook) {
    write("games.pgn", fixture("sessions/book_build.d/games.pgn"));
    ASSERT_EQ(run_in(dir_, "book\ngames.pgn\n100000\nquit\n").status, 0);
    const std::map<uint32_t, uint32_t> book = records_of(dir_ + "/nbook.bin");
    ASSERT_EQ(book.size(), 4u);
    // (A size that cannot be allocated, "Not enough RAM!", ends the command
    // the same way; no size above the 2^32 slots a 32-bit key can reach is
    // asked of the system, so that cannot be forced here.)
    const std::string positive = "KeyCache size must be a positive number of bytes.\n";
    const std::string kept = "No book built; the binary book is left as it was.\n";
    struct Case {
        const char* answer;  // nullptr: end of input
        const std::string& why;
    };
    const Case cases[] = {{"0", positive}, {"-5", positive}, {"many", positive}, {"", positive}, {nullptr, positive}};
    for (const Case& c : cases) {
        const std::string input =
            std::string("book\ngames.pgn\n") + (c.answer ? std::string(c.answer) + "\nping 7\nquit\n" : "");
        const RunResult r = run_in(dir_, input);
        const std::string label = c.answer ? c.answer : "(end of input)";
        EXPECT_EQ(r.status, 0) << label;
        EXPECT_NE(r.out.find("Size of KeyCache (bytes): " + c.why + kept), std::string::npos) << label << "\n" << r.out;
        if (c.answer) {
            EXPECT_NE(r.out.find("pong 7"), std::string::npos) << label;
        }
        EXPECT_EQ(records_of(dir_ + "/nbook.bin"), book) << label;
    }
}

uint32_t u32_at(const std::vector<unsigned char>& b, size_t at) { return get_u32_le(b.data() + at); }

// Two own searches of a second each: two records, each with the key that
// the search reported, the first that of the start position.
TEST_F(BookBuildRun, OwnSearchesLeaveLearnRecordsOfTheirPositions) {
    Position& pos = game_position();
    const RunResult r = run_in(dir_, "st 1\ngo\ne7e5\nquit\n");
    ASSERT_EQ(r.status, 0);
    std::vector<uint32_t> reported;
    std::stringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("hash: ");
        if (line.rfind("Learning score:", 0) == 0 && at != std::string::npos)
            reported.push_back(static_cast<uint32_t>(std::stoul(line.substr(at + 6), nullptr, 16)));
    }
    ASSERT_EQ(reported.size(), 2u) << r.out;
    std::ifstream file(dir_ + "/standard.lrn", std::ios::binary);
    const std::vector<unsigned char> b(std::istreambuf_iterator<char>(file), {});
    ASSERT_EQ(b.size(), 8u + 2 * 20);
    EXPECT_EQ(u32_at(b, 0), 2u);
    EXPECT_EQ(u32_at(b, 4), 2u);
    new_game_position(pos);
    compute_keys(pos);
    EXPECT_EQ(reported[0], pos.hash_key);
    for (int i = 0; i < 2; ++i) {
        const size_t at = 8 + 20 * i;
        EXPECT_GE(b[at] & 127, 3) << "depth";
        EXPECT_EQ(b[at] & 128, 0) << "White to move";
        EXPECT_EQ(u32_at(b, at + 8), reported[i]);
        EXPECT_EQ(u32_at(b, at + 12), 0xc0ffee00u);
    }
}

}  // namespace

TEST_F(BookBuildRun, AMoveTokenPastTheLongestKeptEndsOnlyItsGame) {
    Position& pos = game_position();
    // Six games, each with a token of 300 characters after 2. Nf3 (the first
    // sighting of a position is not counted, so each position counts five):
    // every game still counts the positions before the token, and the next
    // game is read from its own first tag.
    std::string games;
    const std::string token(300, 'N');
    for (int g = 0; g < 6; ++g)
        games += "[Event \"long\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 " + token + " Nc6 *\n\n";
    write("games.pgn", games);
    const RunResult r = run_in(dir_, "book\ngames.pgn\n100000\nquit\n");
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<uint32_t, uint32_t> expected;
    for (uint32_t k : keys_along(pos, {"e2e4", "e7e5", "g1f3"})) expected[k] = 5;
    EXPECT_EQ(records_of(dir_ + "/nbook.bin"), expected);
}
