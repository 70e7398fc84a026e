// Searches the signature positions (diag/search_signature.h) to fixed
// iteration depths and prints the node total: the search's signature. A
// change that should not alter the search must leave the total unchanged.
// Usage: search_bench [STYLE] [normal depth] [crazyhouse/bughouse depth] [suicide/losers depth]
//        search_bench signature [STYLE]   (prints the style's signature file anew:
//        tests/data/search-signature.txt for classic, search-signature-strong.txt)
// STYLE is classic (the default) or strong; each style has its own signature.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/numbers.h"
#include "diag/search_signature.h"
#include "eval/cache.h"
#include "frontend/loop.h"
#include "search/hash.h"
#include "search/style.h"

namespace {

// Reads a depth from 1 to MAX_ITERATION. Text that read_number refuses leaves the fallback in
// force, so a mistyped argument runs at the default depth without a message.
int read_depth(const char* text, int fallback) {
    long v = 0;
    return read_number(text, &v, {1, MAX_ITERATION}) ? static_cast<int>(v) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    Position& pos = game_position();
    using namespace signature;
    const bool signature_file = argc > 1 && std::strcmp(argv[1], "signature") == 0;
    // Index of the first depth argument. In signature mode it is argc, which makes the three depth
    // tests below fail, so the file is always made at TEST_DEPTHS whatever else is on the command
    // line.
    int first_depth = signature_file ? argc : 1;
    if (signature_file) {
        StyleName name = StyleName::Classic;
        if (argc > 2 && parse_style_name(argv[2], &name)) select_style(name);
    } else {
        StyleName name = StyleName::Classic;
        // The style may be left out, so the first argument is tried as a style name and otherwise
        // taken as a depth. "strong 9 7" selects the style and starts the depths at argv[2], with
        // 9 for normal and 7 for drops; "9 7" keeps the default style and starts them at argv[1].
        if (argc > 1 && parse_style_name(argv[1], &name)) {
            select_style(name);
            first_depth = 2;
        }
    }
    Depths depths = signature_file ? TEST_DEPTHS : FULL_DEPTHS;
    // Each depth is optional from the right: a missing one keeps the value of the chosen set.
    if (argc > first_depth) depths.normal = read_depth(argv[first_depth], depths.normal);
    if (argc > first_depth + 1) depths.drops = read_depth(argv[first_depth + 1], depths.drops);
    if (argc > first_depth + 2) depths.giveaway = read_depth(argv[first_depth + 2], depths.giveaway);

    // No reporter is installed: the allocation and thinking lines are not
    // shown.
    init_zobrist(pos);
    // The tables are allocated once and serve all the positions, so the searches run in the
    // table's order on the same storage. Both ways out of main() free them.
    alloc_hash_tables();
    alloc_eval_cache();

    long total_nodes = 0;
    long per_position[POSITION_COUNT];
    double per_position_secs[POSITION_COUNT];
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < POSITION_COUNT; ++i) {
        // This clock covers one search, while the outer one runs across the whole loop. The total
        // time is therefore measured on its own and not summed from the positions.
        auto position_start = std::chrono::steady_clock::now();
        per_position[i] = search_position(pos, positions[i], depths);
        per_position_secs[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                             position_start).count();
        total_nodes += per_position[i];
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // In this mode standard output is the signature file itself. Only the header, depths, node
    // counts and total are printed, with no times or speeds, since those would differ between runs
    // of an unchanged search.
    if (signature_file) {
        // The header names the command that writes the file again, so a style other than classic
        // has to add its own name to it.
        if (style().name == StyleName::Classic)
            std::printf("# Node counts of diag/search_signature.h at its TEST_DEPTHS; written by\n"
                        "# \"search_bench signature\". A change to the search that alters them\n"
                        "# writes this file anew and gives the full benchmark total as \"bench: N\".\n");
        else
            std::printf("# Node counts of diag/search_signature.h at its TEST_DEPTHS in the %s style;\n"
                        "# written by \"search_bench signature %s\". A change to that style's search\n"
                        "# writes this file anew and gives its full total as \"bench: N\".\n",
                        style().text, style().text);
        std::printf("depths %d %d %d\n", depths.normal, depths.drops, depths.giveaway);
        for (int i = 0; i < POSITION_COUNT; ++i)
            std::printf("position %d %s %ld\n", i + 1, variant_name(positions[i].variant),
                        per_position[i]);
        std::printf("total %ld\n", total_nodes);
        free_hash_tables();
        free_eval_cache();
        return 0;
    }
    std::printf("Style: %s\n", style().text);
    for (int i = 0; i < POSITION_COUNT; ++i)
        std::printf("position %d (%s): %ld nodes, %.3f s\n", i + 1,
                    variant_name(positions[i].variant), per_position[i], per_position_secs[i]);
    std::printf("Depth %d (normal), %d (crazyhouse, bughouse), %d (suicide, losers)\n",
                depths.normal, depths.drops, depths.giveaway);
    // This total is the figure to compare between builds; it is only comparable at the same style
    // and depths, which is why both are printed above it.
    std::printf("Nodes: %ld\n", total_nodes);
    std::printf("Time: %.3f s\n", secs);
    std::printf("NPS: %.0f\n", secs > 0 ? total_nodes / secs : 0.0);
    free_hash_tables();
    free_eval_cache();
    return 0;
}
