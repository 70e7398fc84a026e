// The engine's folders form layers: an include may point only down the
// order below (or within its own folder), and the folders' include graph has
// no cycle. The test reads every source file of the engine itself.

// GCC 12 with the sanitizers sees std::regex's state moves (in the standard
// library's std::function) as reading an uninitialized member: a false
// report in library code, so it is silenced for this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folder and layer, lowest first. Folders of one layer do not include each
// other.
const std::map<std::string, int> layer_of = {
    {"board", 0}, {"eval", 1},  {"search", 2}, {"book", 3},     {"partner", 3},
    {"proof", 3}, {"play", 4},  {"diag", 5},   {"frontend", 6},
};

struct Include {
    std::string file;    // the including file, relative to the source root
    int line;
    std::string target;  // the included path as written
};

// Quoted includes of one file; system headers (<...>) are not the engine's.
std::vector<Include> includes_of(const fs::path& root, const fs::path& file) {
    std::vector<Include> out;
    std::ifstream in(file);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        size_t p = text.find_first_not_of(" \t");
        if (p == std::string::npos || text[p] != '#') continue;
        p = text.find_first_not_of(" \t", p + 1);
        if (p == std::string::npos || text.compare(p, 7, "include") != 0) continue;
        const size_t open = text.find('"', p + 7);
        if (open == std::string::npos) continue;
        const size_t close = text.find('"', open + 1);
        if (close == std::string::npos) continue;
        out.push_back({fs::relative(file, root).generic_string(), line,
                       text.substr(open + 1, close - open - 1)});
    }
    return out;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<Include> engine_includes() {
    const fs::path root = TORVA_SOURCE_DIR;
    std::vector<Include> all;
    for (const auto& [folder, layer] : layer_of) {
        (void)layer;
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            for (Include& inc : includes_of(root, entry.path())) all.push_back(inc);
        }
    }
    return all;
}

// A description of every include that breaks the order, empty when none.
std::vector<std::string> upward_includes(const std::vector<Include>& all) {
    std::vector<std::string> bad;
    for (const Include& inc : all) {
        const std::string from = folder_of(inc.file);
        const std::string to = folder_of(inc.target);
        if (from == to) continue;
        const auto target_layer = layer_of.find(to);
        if (target_layer == layer_of.end()) {
            bad.push_back(inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target +
                          ", which is outside the engine's folders");
        } else if (target_layer->second >= layer_of.at(from)) {
            bad.push_back(inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target +
                          " (" + to + " is not below " + from + ")");
        }
    }
    return bad;
}

// A cycle in the folder graph as "a -> b -> a", empty when there is none.
std::string folder_cycle(const std::vector<Include>& all) {
    std::map<std::string, std::set<std::string>> edges;
    for (const Include& inc : all) {
        const std::string from = folder_of(inc.file);
        const std::string to = folder_of(inc.target);
        if (from != to && !to.empty()) edges[from].insert(to);
    }
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    auto visit = [&](auto&& self, const std::string& node) -> void {
        state[node] = 1;
        path.push_back(node);
        for (const std::string& next : edges[node]) {
            if (!found.empty()) break;
            if (state[next] == 1) {
                size_t k = 0;
                while (path[k] != next) ++k;
                for (; k < path.size(); ++k) found += path[k] + " -> ";
                found += next;
            } else if (state[next] == 0) {
                self(self, next);
            }
        }
        path.pop_back();
        state[node] = 2;
    };
    for (const auto& entry : edges)
        if (found.empty() && state[entry.first] == 0) visit(visit, entry.first);
    return found;
}

TEST(Layers, EveryIncludePointsDown) {
    const std::vector<Include> all = engine_includes();
    // The scan found the engine: most files include something.
    ASSERT_GT(all.size(), 100u);
    std::string report;
    for (const std::string& line : upward_includes(all)) report += line + "\n";
    EXPECT_TRUE(report.empty()) << report;
    EXPECT_EQ(folder_cycle(all), "");
}

TEST(Layers, TheCheckSeesUpwardIncludesAndCycles) {
    const std::vector<Include> down = {{"search/search.cpp", 1, "board/position.h"},
                                       {"play/think.cpp", 2, "proof/pnsearch.h"},
                                       {"eval/orthodox.cpp", 3, "eval/tropism.h"}};
    EXPECT_TRUE(upward_includes(down).empty());
    EXPECT_EQ(folder_cycle(down), "");

    const std::vector<Include> up = {{"board/position.cpp", 7, "eval/phase.h"},
                                     {"proof/pnsearch.cpp", 8, "book/learn.h"},
                                     {"search/think.cpp", 9, "tests/engine_setup.h"}};
    const std::vector<std::string> bad = upward_includes(up);
    ASSERT_EQ(bad.size(), 3u);
    EXPECT_EQ(bad[0], "board/position.cpp:7 includes eval/phase.h (eval is not below board)");

    const std::vector<Include> cycle = {{"diag/epdtest.cpp", 1, "frontend/commands.h"},
                                        {"frontend/commands.cpp", 2, "diag/epdtest.h"}};
    EXPECT_EQ(folder_cycle(cycle), "diag -> frontend -> diag");
}

// The core (board up to play) neither prints nor reads standard input: its
// output goes through the reporter, its input through the poll and the
// asker the front end supplies. The one exception is a checking build's
// message on standard error just before it aborts.
std::vector<std::string> console_use(const std::string& file, const std::vector<std::string>& lines) {
    static const std::regex call(
        R"(\b(printf|fprintf|vprintf|vfprintf|puts|fputs|putchar|fputc|putc|perror|scanf|fscanf|getchar|gets|fgets)\s*\()"
        R"(|\b(stdout|stdin|cout|cin|clog)\b)");
    std::vector<std::string> bad;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string code = lines[i];
        const size_t comment = code.find("//");
        if (comment != std::string::npos) code.erase(comment);
        code = std::regex_replace(code, std::regex(R"("([^"\\]|\\.)*")"), "\"\"");
        bool aborts_next = false;
        for (size_t k = i + 1; k <= i + 2 && k < lines.size(); ++k)
            aborts_next = aborts_next || lines[k].find("std::abort()") != std::string::npos;
        if (code.find("stderr") != std::string::npos && aborts_next) continue;
        if (std::regex_search(code, call) || code.find("stderr") != std::string::npos)
            bad.push_back(file + ":" + std::to_string(i + 1) + ": " + lines[i]);
    }
    return bad;
}

TEST(Layers, TheCoreNeitherPrintsNorReadsStandardInput) {
    const fs::path root = TORVA_SOURCE_DIR;
    std::string report;
    int files = 0;
    for (const auto& [folder, layer] : layer_of) {
        if (layer > layer_of.at("play")) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            files += 1;
            std::ifstream in(entry.path());
            std::vector<std::string> lines;
            for (std::string text; std::getline(in, text);) lines.push_back(text);
            for (const std::string& line : console_use(fs::relative(entry.path(), root).generic_string(), lines))
                report += line + "\n";
        }
    }
    EXPECT_GT(files, 50);
    EXPECT_TRUE(report.empty()) << report;

    // The scan sees a print, a read and a message that does not abort; it
    // passes text, comments, formatting into a buffer and a checking
    // build's last word.
    const std::vector<std::string> bad_lines = {
        "    std::printf(\"%d\\n\", n);",   "    int c = std::getc(stdin);",
        "    puts(\"x\");",                  "    std::fputs(\"odd\", stderr);",
        "    return 1;",                     "    return 2;"};
    EXPECT_EQ(console_use("x.cpp", bad_lines).size(), 4u);
    const std::vector<std::string> good_lines = {
        "    std::snprintf(text, size, \"printf(\");  // puts( stdout", "    report(LineKind::Note, \"stdin\");",
        "    std::fputs(\"broken\\n\", stderr);", "    std::abort();"};
    EXPECT_TRUE(console_use("x.cpp", good_lines).empty());
}

}  // namespace
