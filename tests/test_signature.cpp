// The search's signature at reduced depths: the benchmark program, run in a
// fresh process as "search_bench signature", must print exactly
// tests/data/search-signature.txt (the strong style's: search-signature-strong.txt,
// from "search_bench signature strong"), every position's node count included, so
// any change to the search, the ordering, the tables or the evaluation shows
// here. A change made on purpose writes the file anew from that output.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Each style has its signature file; both must match.
TEST(Signature, NodeCountsAtReducedDepthMatchTheKeptSignatureOfEachStyle) {
    const struct {
        const char* style;
        const char* file;
    } styles[] = {{"classic", "search-signature.txt"}, {"strong", "search-signature-strong.txt"}};
    for (const auto& st : styles) {
        SCOPED_TRACE(st.style);
        std::ifstream file(std::string(TORVA_SOURCE_DIR) + "/tests/data/" + st.file);
        ASSERT_TRUE(file.good());
        std::stringstream kept;
        kept << file.rdbuf();
        const std::vector<std::string> expected = lines_of(kept.str());
        const std::vector<std::string> found =
            lines_of(run("\"" + std::string(TORVA_SEARCH_BENCH) + "\" signature " + st.style));
        ASSERT_GT(expected.size(), 5u);
        for (size_t i = 0; i < expected.size() || i < found.size(); ++i) {
            const std::string want = i < expected.size() ? expected[i] : "(no line)";
            const std::string got = i < found.size() ? found[i] : "(no line)";
            EXPECT_EQ(got, want) << "line " << i + 1;
        }
    }
}

}  // namespace
