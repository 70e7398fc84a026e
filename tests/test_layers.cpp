// The engine's folders form layers: an include may point only down the
// order below (or within its own folder), and the folders' include graph has
// no cycle. The test reads every source file of the engine itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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

}  // namespace
