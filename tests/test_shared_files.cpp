// The engine's files in a folder it shares with other engines or that holds
// files it cannot use: learn records of two engines learning side by side,
// book probes and book learning while another process has the book open,
// pipes named as books or learn files, a learn file that cannot be written.
// Every case runs the real binary.
#include <gdbm.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "book/bookbuild.h"
#include "book/learn.h"
#include "frontend/loop.h"
#include "tests/engine_process.h"

namespace {

constexpr double WAIT_SECONDS = 60.0;

class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/torva-shared-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Open to the unprivileged user that some cases run the engine as.
        ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::vector<unsigned char> bytes(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
};

bool contains(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// Every line the engine wrote, for a failure message.
std::string transcript(const EngineProcess& e) {
    std::string out;
    for (const std::string& l : e.lines()) out += l + "\n";
    return out + e.stderr_text();
}

uint32_t start_position_key(Position& pos) {
    init_zobrist(pos);
    new_game_position(pos);
    compute_keys(pos);
    return pos.hash_key;
}

// Two engines search the same position to the same depth at the same time,
// so that their records reach the shared learn file together: each record
// must find a slot of its own.
TEST_F(SharedFolder, TwoEnginesLearningSideBySideLoseNoRecord) {
    Position& pos = game_position();
    constexpr int SEARCHES = 150;
    EngineProcess a(TORVA_BINARY, {dir_});
    EngineProcess b(TORVA_BINARY, {dir_});
    ASSERT_TRUE(a.started() && b.started());
    for (EngineProcess* e : {&a, &b}) {
        e->send("uci");
        ASSERT_GE(e->wait_for_line("uciok", WAIT_SECONDS), 0) << transcript(*e);
    }
    for (int i = 0; i < SEARCHES; ++i) {
        for (EngineProcess* e : {&a, &b}) e->send("position startpos\ngo depth 3");
        for (EngineProcess* e : {&a, &b})
            ASSERT_GE(e->wait_for_prefix("bestmove", WAIT_SECONDS), 0) << i << "\n" << transcript(*e);
    }
    for (EngineProcess* e : {&a, &b}) {
        e->send("quit");
        e->close_input();
        ASSERT_EQ(e->wait_exit(WAIT_SECONDS), 0) << transcript(*e);
    }

    const std::vector<unsigned char> b_ = bytes("standard.lrn");
    constexpr int RECORDS = 2 * SEARCHES;
    ASSERT_EQ(b_.size(), static_cast<size_t>(LEARN_HEADER_BYTES + LEARN_RECORD_BYTES * RECORDS));
    EXPECT_EQ(get_u32_le(b_.data()), static_cast<uint32_t>(RECORDS)) << "count";
    EXPECT_EQ(get_u32_le(b_.data() + 4), static_cast<uint32_t>(RECORDS)) << "last slot";
    const uint32_t key = start_position_key(pos);
    for (int slot = 1; slot <= RECORDS; ++slot) {
        const LearnRecord r = decode_learn_record(b_.data() + LEARN_HEADER_BYTES + LEARN_RECORD_BYTES * (slot - 1));
        EXPECT_EQ(r.key, key) << "slot " << slot;
        EXPECT_EQ(r.depth, 3) << "slot " << slot;
    }
}

// The same without the searches between the records: two processes write
// records as fast as they can, started together, so that nearly every
// update of one falls between the read and the write of the other.
TEST_F(SharedFolder, TwoProcessesWritingRecordsAtOnceLoseNone) {
    Position& pos = game_position();
    constexpr int RECORDS_EACH = 10000;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(gate[1]);
            if (chdir(dir_.c_str()) != 0 || !std::freopen("/dev/null", "w", stdout)) _exit(2);
            open_learn_files();
            char go;
            if (read(gate[0], &go, 1) != 0) _exit(3);  // the parent closes the gate: both start
            for (int i = 0; i < RECORDS_EACH; ++i) learn_position(pos, i, child, 3 + child);
            close_learn_files();
            _exit(0);
        }
        children.push_back(pid);
    }
    close(gate[0]);
    usleep(100 * 1000);  // both children have opened the files
    close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const std::vector<unsigned char> b_ = bytes("standard.lrn");
    constexpr int RECORDS = 2 * RECORDS_EACH;
    ASSERT_EQ(b_.size(), static_cast<size_t>(LEARN_HEADER_BYTES + LEARN_RECORD_BYTES * RECORDS));
    EXPECT_EQ(get_u32_le(b_.data()), static_cast<uint32_t>(RECORDS)) << "count";
    EXPECT_EQ(get_u32_le(b_.data() + 4), static_cast<uint32_t>(RECORDS)) << "last slot";
    int per_child[2] = {0, 0};
    for (int slot = 1; slot <= RECORDS; ++slot) {
        const LearnRecord r = decode_learn_record(b_.data() + LEARN_HEADER_BYTES + LEARN_RECORD_BYTES * (slot - 1));
        if (r.depth == 3 || r.depth == 4) ++per_child[r.depth - 3];
    }
    EXPECT_EQ(per_child[0], RECORDS_EACH);
    EXPECT_EQ(per_child[1], RECORDS_EACH);
}

// While another process has the book open (for learning, or for a probe),
// the engine waits for it instead of playing out of book or dropping what it
// was to learn.
TEST_F(SharedFolder, BookProbesAndLearningWaitForAnotherProcessUsingTheBook) {
    std::stringstream games;
    games << std::ifstream(std::string(TORVA_SOURCE_DIR) + "/tests/sessions/book_build.d/games.pgn").rdbuf();
    write("games.pgn", games.str());
    write("torva.rc", "300000\n200000\n200000\n1.0\n1\n1\n0\n1\n1\n");  // learning from results on
    EngineProcess e(TORVA_BINARY, {dir_});
    ASSERT_TRUE(e.started());
    e.send("book\ngames.pgn\n100000");
    ASSERT_GE(e.wait_for([](const std::string& l) { return contains(l, "Done."); }, WAIT_SECONDS), 0)
        << transcript(e);
    e.send("xboard\neasy\nnew\nping 1");
    ASSERT_GE(e.wait_for_line("pong 1", WAIT_SECONDS), 0) << transcript(e);

    e.send("go");
    ASSERT_GE(e.wait_for_line("move e2e4", WAIT_SECONDS), 0) << transcript(e);

    // The probe after 1. e4 e5 is the one that the result teaches.
    const std::string book = path("nbook.bin");
    GDBM_FILE writer = gdbm_open(book.c_str(), BOOK_BLOCK_SIZE, GDBM_WRITER, 0, nullptr);
    ASSERT_NE(writer, nullptr);
    e.send("e7e5");
    usleep(300 * 1000);
    gdbm_close(writer);
    const int probe = e.wait_for(
        [](const std::string& l) { return contains(l, "Book moves:") || contains(l, "No BinBook found."); },
        WAIT_SECONDS);
    ASSERT_GE(probe, 0) << transcript(e);
    EXPECT_EQ(e.lines()[probe], "Book moves: raw: 1 cut : 1") << transcript(e);
    ASSERT_GE(e.wait_for_line("move g1f3", WAIT_SECONDS), 0) << transcript(e);

    GDBM_FILE reader = gdbm_open(book.c_str(), BOOK_BLOCK_SIZE, GDBM_READER, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    e.send("result 1-0 {White mates}\nping 2");
    usleep(300 * 1000);
    gdbm_close(reader);
    const int learned = e.wait_for(
        [](const std::string& l) { return contains(l, "Learning opening") || contains(l, "not learning"); },
        WAIT_SECONDS);
    ASSERT_GE(learned, 0) << transcript(e);
    EXPECT_TRUE(contains(e.lines()[learned], ", old 7, new 9")) << transcript(e);  // won: +0.4 x 7
    ASSERT_GE(e.wait_for_line("pong 2", WAIT_SECONDS), 0) << transcript(e);
}

// A pipe cannot be a book or a learn file: opening or reading it would wait
// for a writer for ever. The engine says so and plays on, in each variant
// family that has such files.
TEST_F(SharedFolder, PipesNamedAsBooksOrLearnFilesAreNotUsed) {
    for (const char* name : {"nbook.bin", "zbook.bin", "standard.lrn", "bug.lrn"})
        ASSERT_EQ(mkfifo(path(name).c_str(), 0666), 0) << name;
    write("torva.rc", "300000\n200000\n200000\n1.0\n1\n1\n0\n1\n1\n");
    EngineProcess e(TORVA_BINARY, {dir_});
    ASSERT_TRUE(e.started());
    e.send("xboard\nping 1");
    ASSERT_GE(e.wait_for_line("pong 1", WAIT_SECONDS), 0) << transcript(e);
    const std::vector<std::string> opening(e.lines().begin(), e.lines().end());
    for (const char* said : {"standard.lrn is not a regular file; learning is off in normal chess.",
                             "bug.lrn is not a regular file; learning is off in crazyhouse and bughouse."})
        EXPECT_NE(std::find(opening.begin(), opening.end(), said), opening.end()) << said << "\n" << transcript(e);

    for (const char* variant : {"normal", "crazyhouse"}) {
        e.send(std::string("new\nvariant ") + variant + "\nst 1\ngo");
        ASSERT_GE(e.wait_for_line("No BinBook found.", WAIT_SECONDS), 0) << variant << "\n" << transcript(e);
        ASSERT_GE(e.wait_for_prefix("move ", WAIT_SECONDS), 0) << variant << "\n" << transcript(e);
    }
}

// A learn file that exists but that the engine may not write is kept as it
// is, and the engine says exactly that; the other files are still created.
TEST_F(SharedFolder, ALearnFileThatCannotBeWrittenIsSaidToBeSo) {
    write("standard.lrn", std::string(28, '\0'));
    ASSERT_EQ(chmod(path("standard.lrn").c_str(), 0444), 0);
    const std::vector<unsigned char> before = bytes("standard.lrn");
    // A copy in the open folder: the build's own folder may be closed to
    // that user.
    const std::string binary = path("torva");
    std::filesystem::copy_file(TORVA_BINARY, binary);
    EngineProcess e(binary.c_str(), {dir_, true});
    ASSERT_TRUE(e.started());
    e.send("xboard\nnew\nst 1\ngo");
    ASSERT_GE(e.wait_for_prefix("move ", WAIT_SECONDS), 0) << transcript(e);
    e.send("quit");
    e.close_input();
    ASSERT_EQ(e.wait_exit(WAIT_SECONDS), 0) << transcript(e);
    const std::string out = transcript(e);
    EXPECT_TRUE(contains(out, "standard.lrn exists but cannot be written; learning is off in normal chess.\n"))
        << out;
    EXPECT_FALSE(contains(out, "standard learn file")) << out;
    EXPECT_TRUE(contains(out, "No crazyhouse learn file.\nNo suicide learn file.\n")) << out;
    EXPECT_EQ(bytes("standard.lrn"), before);
    EXPECT_TRUE(std::filesystem::exists(path("bug.lrn")));
}

// A book the engine may read but not write is played from; learning from
// the result says why nothing is learned.
TEST_F(SharedFolder, ABookThatCannotBeWrittenIsPlayedButNotLearned) {
    std::stringstream games;
    games << std::ifstream(std::string(TORVA_SOURCE_DIR) + "/tests/sessions/book_build.d/games.pgn").rdbuf();
    write("games.pgn", games.str());
    write("torva.rc", "300000\n200000\n200000\n1.0\n1\n1\n0\n1\n1\n");  // learning from results on
    {
        EngineProcess builder(TORVA_BINARY, {dir_});
        builder.send("book\ngames.pgn\n100000\nping 1");
        ASSERT_GE(builder.wait_for([](const std::string& l) { return contains(l, "pong 1"); }, WAIT_SECONDS), 0)
            << transcript(builder);
    }
    ASSERT_EQ(chmod(path("nbook.bin").c_str(), 0444), 0);
    const std::vector<unsigned char> before = bytes("nbook.bin");
    const std::string binary = path("torva");
    std::filesystem::copy_file(TORVA_BINARY, binary);
    EngineProcess e(binary.c_str(), {dir_, true});
    ASSERT_TRUE(e.started());
    e.send("xboard\nnew\ngo");
    ASSERT_GE(e.wait_for_line("move e2e4", WAIT_SECONDS), 0) << transcript(e);
    e.send("e7e5");
    ASSERT_GE(e.wait_for_line("move g1f3", WAIT_SECONDS), 0) << transcript(e);
    e.send("result 1-0 {White mates}\nping 2");
    ASSERT_GE(e.wait_for_line("pong 2", WAIT_SECONDS), 0) << transcript(e);
    EXPECT_NE(std::find(e.lines().begin(), e.lines().end(), "BinBook cannot be written, not learning."),
              e.lines().end())
        << transcript(e);
    EXPECT_EQ(bytes("nbook.bin"), before);
}

}  // namespace
