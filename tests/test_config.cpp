// Reading torva.rc: defaults without it, values and scaled tables from it,
// files that end early or hold rubbish, and the allocation lines.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "board/state.h"
#include "board/types.h"
#include "book/binbook.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "proof/pnsearch.h"
#include "search/hash.h"

namespace {

// Checks how the settings file in the working directory turns into global sizes, switches and
// tables, and what is printed on the way. A test writes a file, or leaves it out, runs the reader
// with standard output captured, then compares the text and the globals. Since those globals
// outlive a test, expectations of default values also check that a new reading replaces what an
// earlier one set. The fixture must have changed into its own directory before a file is written,
// because the file name is relative.
constexpr int E4 = E1 + 36;
constexpr int E5 = E1 + 48;
// Squares in one file lie 12 apart: E4 is three ranks above E1 (36), E5 four (48) and B2 one above
// B1.
constexpr int B2 = B1 + 12;

// The figures are entries times entry size: 2 * 300000 * 20, 300000 * 20 and 200000 * 8 bytes. A
// change to an entry's size or to a default size has to be carried over here.
const char* const DEFAULT_ALLOCATION =
    "Allocated 2*300000 hash entries, totalling 12000000 bytes.\n"
    "Allocated 300000 quiescenthash entries, totalling 6000000 bytes.\n"
    "Allocated 200000 eval cache entries, totalling 1600000 bytes.\n";

// Each test runs in an empty directory of its own, where it may put a
// torva.rc.
class Configuration : public ::testing::Test {
protected:
    // The starting directory is saved before the change so that TearDown can return to it. mkdtemp
    // writes the final name over the X's, hence a writable array instead of a string literal.
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        home_ = cwd;
        char dir[] = "/tmp/torva_config_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        ASSERT_EQ(chdir(dir), 0);
    }
    // The file goes first because rmdir takes only an empty directory, and its absence is no
    // error, as some tests leave none. Leaving the directory before deleting it gives the next
    // SetUp a working directory that getcwd can still name.
    void TearDown() override {
        std::remove((dir_ + "/torva.rc").c_str());
        EXPECT_EQ(chdir(home_.c_str()), 0);
        rmdir(dir_.c_str());
    }
    // Replaces the file of an earlier call. The stream closes on return, so the text is on disk
    // before the reader runs; binary mode keeps junk bytes and line ends as given.
    static void write_rc(const std::string& text) {
        std::ofstream out("torva.rc", std::ios::binary);
        out << text;
    }
    // The path starts from the source directory, since SetUp has moved the working directory
    // elsewhere.
    static std::string fixture(const char* name) {
        std::ifstream in(std::string(TORVA_SOURCE_DIR) + "/tests/data/config/" + name,
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string read_and_capture() {
        testing::internal::CaptureStdout();
        read_configuration();
        return testing::internal::GetCapturedStdout();
    }
    std::string home_;
    std::string dir_;
};

// Leaves out the hash and evaluation cache sizes, which callers check themselves because they
// differ from case to case.
void expect_default_switches() {
    EXPECT_EQ(pn_node_capacity, 200000);
    EXPECT_FLOAT_EQ(tropism_scale, 1.0f);
    EXPECT_EQ(hand_scaled_tropism, 1);
    EXPECT_EQ(drop_reduction, 1);
    EXPECT_EQ(unsafe_drop_pruning, 0);
    EXPECT_EQ(learn_on_result, 0);
    EXPECT_EQ(material_razoring, 1);
}

void expect_default_tables() {
    EXPECT_EQ(tropism_distance_table[TropismKnight][2], 70);
    EXPECT_EQ(tropism_distance_table[TropismQueen][1], 100);
    EXPECT_EQ(king_attack_table[0][0], -5);
    EXPECT_EQ(king_attack_table[14][8], 950);
    EXPECT_EQ(tropism_table[TropismKnight][B1][C1 + 12], 50);
    // D3 is two files and two ranks from B1 and gets 70, the knight's entry for distance 2.
    EXPECT_EQ(tropism_table[TropismKnight][B1][D1 + 24], 70);
}

TEST_F(Configuration, WithoutFileUsesDefaults) {
    EXPECT_EQ(read_and_capture(), std::string("No configuration file!\n") + DEFAULT_ALLOCATION);
    EXPECT_EQ(config_loaded, 0);
    EXPECT_EQ(tt_entries, 300000);
    EXPECT_EQ(ecache_entries, 200000);
    expect_default_switches();
    expect_default_tables();
    // Distances 0 and 8 hold 9999, whose low byte is 15.
    EXPECT_EQ(tropism_table[TropismPawn][E4][E4], 15);
    EXPECT_EQ(tropism_table[TropismPawn][0][H8], 15);
}

TEST_F(Configuration, FileSetsSizesSwitchesAndScaledTables) {
    write_rc(fixture("full.rc"));
    EXPECT_EQ(read_and_capture(),
              "Allocated 2*1000 hash entries, totalling 40000 bytes.\n"
              "Allocated 1000 quiescenthash entries, totalling 20000 bytes.\n"
              "Allocated 500 eval cache entries, totalling 4000 bytes.\n");
    EXPECT_EQ(config_loaded, 1);
    EXPECT_EQ(tt_entries, 1000);
    EXPECT_EQ(ecache_entries, 500);
    EXPECT_EQ(pn_node_capacity, 7777);
    EXPECT_FLOAT_EQ(tropism_scale, 0.5f);
    // Each of the five switches is expected at the opposite of its default, so one that was not
    // read would show.
    EXPECT_EQ(hand_scaled_tropism, 0);
    EXPECT_EQ(drop_reduction, 0);
    EXPECT_EQ(unsafe_drop_pruning, 1);
    EXPECT_EQ(learn_on_result, 1);
    EXPECT_EQ(material_razoring, 0);

    // 45 * 0.5 truncates to 22; -11 * 0.5 truncates toward zero, to -5.
    EXPECT_EQ(tropism_distance_table[TropismPawn][1], 22);
    EXPECT_EQ(tropism_distance_table[TropismPawn][3], 5);
    EXPECT_EQ(tropism_distance_table[TropismKnight][2], 35);
    // -5 * 0.5 is -2.5, which also truncates toward zero.
    EXPECT_EQ(king_attack_table[0][0], -2);
    EXPECT_EQ(king_attack_table[3][0], -5);
    EXPECT_EQ(king_attack_table[14][8], 475);
    // Distances 0 and 8 are never configured or scaled.
    EXPECT_EQ(tropism_distance_table[TropismRook][0], 9999);
    EXPECT_EQ(tropism_distance_table[TropismRook][8], 9999);

    EXPECT_EQ(tropism_table[TropismPawn][E4][E5], 22);
    EXPECT_EQ(tropism_table[TropismPawn][E5][E4], 22);
    // 9999 unscaled leaves 15 in the low byte; halved to 4999 it would leave 135.
    EXPECT_EQ(tropism_table[TropismPawn][E4][E4], 15);
    // 600 * 0.5 = 300 keeps its low 8 bits: 44.
    EXPECT_EQ(tropism_table[TropismBishop][A1][B2], 44);
}

// Files that end early or hold rubbish: the reader stops at the end, keeps
// the defaults of what it did not get, and never loops.
TEST_F(Configuration, ShortOrBrokenFilesKeepDefaults) {
    struct Case {
        const char* name;
        // A std::string, not a C string, because the binary case holds a zero byte; its explicit
        // length of 7 keeps what follows that byte.
        std::string text;
        int tt, ecache;
    };
    // A bad value uses up its line: after "abc", 777 still goes to the evaluation cache. The tail
    // of an overlong line is dropped, so 99 is not taken as the second size. No case supplies a
    // valid third size, as the shared check expects the default node capacity.
    const Case cases[] = {
        {"empty file", "", 300000, 200000},
        {"one size", "5000\n", 5000, 200000},
        {"ends in comments", "#x\n5000\n# more\n#\n", 5000, 200000},
        {"no final line feed", "5000\n600", 5000, 600},
        {"unreadable value", "abc\n777\n", 300000, 777},
        {"overlong line", "1234" + std::string(400, ' ') + "99\n2000\n", 1234, 2000},
        {"number too large", "99999999999999999999\n3000\n", 300000, 3000},
        {"binary junk", std::string("\x01\xff\x00\x80#\n\n", 7), 300000, 200000},
    };
    for (const Case& c : cases) {
        write_rc(c.text);
        read_and_capture();
        EXPECT_EQ(config_loaded, 1) << c.name;
        EXPECT_EQ(tt_entries, c.tt) << c.name;
        EXPECT_EQ(ecache_entries, c.ecache) << c.name;
        expect_default_switches();
        expect_default_tables();
    }
}

TEST_F(Configuration, PartialTableRowKeepsTheRest) {
    // The first nine lines are three sizes, the scale and five switches, so "7 8" lands in the
    // pawn's row at distances 1 and 2. Distance 3 and the bishop's row keep their defaults.
    write_rc("1000\n1000\n1000\n1.0\n1\n1\n0\n0\n1\n7 8\n");
    read_and_capture();
    EXPECT_EQ(tropism_distance_table[TropismPawn][1], 7);
    EXPECT_EQ(tropism_distance_table[TropismPawn][2], 8);
    EXPECT_EQ(tropism_distance_table[TropismPawn][3], 10);
    EXPECT_EQ(tropism_distance_table[TropismBishop][1], 50);
}

TEST_F(Configuration, ScaleThatIsNotANumberIsIgnored) {
    // With the scale back at 1.0 the row's 45 comes through unchanged; its seven numbers stand for
    // distances 1 to 7.
    write_rc("1000\n1000\n1000\nnan\n1\n1\n0\n0\n1\n45 20 10 3 1 1 0\n");
    read_and_capture();
    EXPECT_FLOAT_EQ(tropism_scale, 1.0f);
    EXPECT_EQ(tropism_distance_table[TropismPawn][1], 45);
}

TEST_F(Configuration, SizesOfZeroOrBelowAreRefused) {
    // Lines are taken in the order hash, evaluation cache, node capacity; one refusal does not
    // stop the next from being read, and the allocation lines then show the defaults.
    write_rc("0\n-5\n-1\n");
    EXPECT_EQ(read_and_capture(),
              std::string("Hash table size 0 refused, using 300000.\n"
                          "Eval cache size -5 refused, using 200000.\n"
                          "Proof-number node capacity -1 refused, using 200000.\n") +
                  DEFAULT_ALLOCATION);
    EXPECT_EQ(tt_entries, 300000);
    EXPECT_EQ(ecache_entries, 200000);
    EXPECT_EQ(pn_node_capacity, 200000);
}

TEST_F(Configuration, SizesPastAQuarterOfTheMachinesMemoryAreRefused) {
    const unsigned long long memory =
        static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    // 2147483647 hash entries take 60 bytes each in the three tables.
    std::string rc = "2147483647\n";
    // 2147483647 * 60 is 128849018820 bytes, which is set against a quarter of the memory.
    std::string expected = "Hash table size 2147483647 refused, using 300000.\n";
    // One evaluation-cache entry past the bound, where the bound is below
    // what an int can say.
    const unsigned long long ecache_bound = memory / 4 / 8;
    // With 16 GiB the bound is 536870912 entries, so 536870913 is asked for and refused. From 64
    // GiB up the bound no longer fits below the int limit, and the default is written instead,
    // which adds no refusal line.
    if (ecache_bound < 2147483647ULL) {
        const std::string n = std::to_string(ecache_bound + 1);
        rc += n + "\n";
        expected += "Eval cache size " + n + " refused, using 200000.\n";
    } else {
        rc += "200000\n";
    }
    write_rc(rc);
    EXPECT_EQ(read_and_capture(), expected + DEFAULT_ALLOCATION);
    EXPECT_EQ(tt_entries, 300000);
    EXPECT_EQ(ecache_entries, 200000);
}

TEST_F(Configuration, OnlyARegularFileIsReadAndOnlyItsBeginning) {
    const std::string not_read = "torva.rc is not a regular file: not read.\nNo configuration file!\n";
    // A link to a device that never ends, a pipe nobody writes to, a folder.
    ASSERT_EQ(symlink("/dev/zero", "torva.rc"), 0);
    EXPECT_EQ(read_and_capture(), not_read + DEFAULT_ALLOCATION);
    std::remove("torva.rc");
    ASSERT_EQ(mkfifo("torva.rc", 0600), 0);
    EXPECT_EQ(read_and_capture(), not_read + DEFAULT_ALLOCATION);
    std::remove("torva.rc");
    ASSERT_EQ(mkdir("torva.rc", 0700), 0);
    EXPECT_EQ(read_and_capture(), not_read + DEFAULT_ALLOCATION);
    rmdir("torva.rc");
    // A value far into a huge file is past what is read.
    std::string huge;
    // 20000 lines of 17 bytes put the value at byte 340000. The file still counts as loaded,
    // though no setting was taken from it.
    for (int i = 0; i < 20000; ++i) huge += "# a comment line\n";
    write_rc(huge + "5000\n");
    EXPECT_EQ(read_and_capture(), DEFAULT_ALLOCATION);
    EXPECT_EQ(config_loaded, 1);
    EXPECT_EQ(tt_entries, 300000);
}

}  // namespace
