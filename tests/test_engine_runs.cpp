// The engine binary driven through standard input, for the properties a
// fixed expected output cannot state: two halves of one session that must be
// equal, and the test-suite runner whose statistics carry timings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Runs the engine in a fresh directory with input as its standard input and
// returns its standard output.
std::string run_engine(const std::string& input, const std::vector<std::pair<std::string, std::string>>& files = {}) {
    char dir_template[] = "/tmp/torva-run-XXXXXX";
    const char* dir = mkdtemp(dir_template);
    if (!dir) return "mkdtemp failed";
    std::string d = dir;
    for (const auto& f : files) std::ofstream(d + "/" + f.first) << f.second;
    std::ofstream(d + "/input.txt") << input;
    std::string command = "cd " + d + " && " + TORVA_BINARY + " < input.txt > output.txt 2> errors.txt";
    int status = std::system(command.c_str());
    std::stringstream out;
    out << std::ifstream(d + "/output.txt").rdbuf();
    std::stringstream err;
    err << std::ifstream(d + "/errors.txt").rdbuf();
    std::system(("rm -rf " + d).c_str());
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(err.str().find("runtime error:"), std::string::npos) << err.str();
    return out.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A game's worth of commands whose output does not depend on the search.
const char* const game_script =
    "force\n"
    "e2e4\nc7c5\ng1f3\nd7d6\nd2d4\nc5d4\nf3d4\ng8f6\nb1c3\na7a6\n"
    "perft 2\n"
    "undo\nremove\n"
    "variant crazyhouse\n"
    "holding [QN] [p]\n"
    "rating 2200 1900\n"
    "st 3\n"
    "level 40 5 0\n"
    "edit\nc\nxe7\n.\n"
    "e1e2\n"
    "perft 2\n"
    "d\n"
    "nodes\n"
    "undo\nundo\n"
    "d\n";

TEST(EngineRun, TheSameScriptAfterNewPrintsTheSame) {
    std::string output =
        run_engine("new\n" + std::string(game_script) + "marker\nnew\n" + game_script + "marker\nquit\n");
    const std::string prompt = "Torva: ";
    const std::string marker = "Illegal move: marker\n";
    // Each half runs from the prompt that read its "new" to its marker.
    size_t first_start = output.find(prompt);
    size_t first_end = output.find(marker);
    ASSERT_NE(first_end, std::string::npos);
    size_t second_start = output.find(prompt, first_end);
    size_t second_end = output.find(marker, first_end + marker.size());
    ASSERT_NE(second_end, std::string::npos);
    std::string first_half = output.substr(first_start + prompt.size(), first_end - first_start - prompt.size());
    std::string second_half =
        output.substr(second_start + prompt.size(), second_end - second_start - prompt.size());
    EXPECT_EQ(first_half, second_half);
    EXPECT_NE(first_half.find("Raw nodes for depth 2:"), std::string::npos);
}

// Mates in one and two, a free queen, and an avoid-move line whose wrong move
// loses the queen; the last line names a move the engine will not play.
const char* const easy_suite =
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"back rank mate\";\n"
    "\n"
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#; id \"scholar\";\n"
    "6k1/8/8/3q4/8/8/8/3RK3 w - - bm Rxd5; id \"free queen\";\n"
    "k7/8/8/8/8/8/1q6/1K6 w - - am Kc1; id \"take it\";\n"
    "kr6/8/8/8/8/8/8/1R4K1 w - - bm Rb7; id \"unlikely\";\n";

TEST(EngineRun, TestSuitePromptsVerdictsAndTally) {
    std::string output = run_engine("test\neasy.epd\n1\nquit\n", {{"easy.epd", easy_suite}});
    std::vector<std::string> verdicts;
    std::vector<std::string> tallies;
    int blocks = 0;
    for (const std::string& line : lines_of(output)) {
        if (line.rfind("Solution", 0) == 0 || line.rfind("No best-move", 0) == 0) verdicts.push_back(line);
        if (line.rfind("Solved: ", 0) == 0) tallies.push_back(line);
        if (line.rfind("Material score: ", 0) == 0) ++blocks;
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    }
    EXPECT_NE(output.find("\nName of EPD testsuite: \nTime per move (s): \n"), std::string::npos);
    ASSERT_EQ(verdicts.size(), 5u) << output;
    EXPECT_EQ(blocks, 5);
    EXPECT_EQ(verdicts[0], "Solution found.");
    EXPECT_EQ(verdicts[1], "Solution found.");
    EXPECT_EQ(verdicts[2], "Solution found.");
    EXPECT_EQ(verdicts[3], "Solution found.");
    EXPECT_EQ(verdicts[4], "Solution not found.");
    ASSERT_EQ(tallies.size(), 5u);
    EXPECT_EQ(tallies[4], "Solved: 4/5");
    EXPECT_EQ(tallies[0], "Solved: 1/1");
}

TEST(EngineRun, TestSuiteLineWithoutMarkerIsNotSolved) {
    std::string output = run_engine("test\nplain.epd\n1\nping 4\nquit\n",
                                    {{"plain.epd", "6k1/5ppp/8/8/8/8/8/R5K1 w - - id \"no marker\";\n"}});
    EXPECT_NE(output.find("No best-move or avoid-move found!Solution not found.\nSolved: 0/1\n\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("pong 4\n"), std::string::npos);
}

TEST(EngineRun, TestSuiteStartsAGameOfItsOwn) {
    // The suite's only position has a single legal reply, so nothing is
    // searched; the take-back afterwards must not reach into the earlier
    // crazyhouse game (its capture would come back onto the suite's board).
    std::string output = run_engine(
        "d\nvariant crazyhouse\nforce\ne2e4\nd7d5\ne4d5\n"
        "test\nreply.epd\n1\nundo\nperft 1\nquit\n",
        {{"reply.epd", "k7/8/8/8/8/8/1r6/K7[-] w - - bm Kxb2; id \"one reply\";\n"}});
    EXPECT_NE(output.find("Solved: 1/1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Move number : 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Raw nodes for depth 1: 1\n"), std::string::npos) << output;
}

TEST(EngineRun, ATakeBackReopensAGameTheOpponentHadWon) {
    // The human mates, takes the mate back and plays on: the engine moves
    // again (its statistics block follows "go").
    std::string output = run_engine(
        "d\nsetboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\nst 1\na1a8\nundo\na1a2\ngo\nquit\n");
    const size_t mate = output.find("1-0 {White Mates}\n");
    ASSERT_NE(mate, std::string::npos) << output;
    EXPECT_NE(output.find("\nNodes: ", mate), std::string::npos) << output;
}

}  // namespace
