// Searches the signature positions (diag/search_signature.h) to fixed
// iteration depths and prints the node total: the search's signature. A
// change that should not alter the search must leave the total unchanged.
// Usage: search_bench [normal depth] [crazyhouse/bughouse depth] [suicide/losers depth]
//        search_bench signature   (prints tests/data/search-signature.txt anew)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/search_signature.h"
#include "eval/cache.h"
#include "search/hash.h"

namespace {

int read_depth(const char* text, int fallback) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    return (end != text && v >= 1 && v <= MAX_ITERATION) ? static_cast<int>(v) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace signature;
    const bool signature_file = argc > 1 && std::strcmp(argv[1], "signature") == 0;
    Depths depths = signature_file ? TEST_DEPTHS : FULL_DEPTHS;
    if (argc > 1 && !signature_file) depths.normal = read_depth(argv[1], depths.normal);
    if (argc > 2) depths.drops = read_depth(argv[2], depths.drops);
    if (argc > 3) depths.giveaway = read_depth(argv[3], depths.giveaway);

    // The allocation lines and every thinking line go to /dev/null.
    const int saved_stdout = dup(1);
    if (!freopen("/dev/null", "w", stdout)) return 1;
    init_zobrist();
    alloc_hash_tables();
    alloc_eval_cache();

    long total_nodes = 0;
    long per_position[POSITION_COUNT];
    double per_position_secs[POSITION_COUNT];
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < POSITION_COUNT; ++i) {
        auto position_start = std::chrono::steady_clock::now();
        per_position[i] = search_position(positions[i], depths);
        per_position_secs[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                             position_start).count();
        total_nodes += per_position[i];
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);
    if (signature_file) {
        std::printf("# Node counts of diag/search_signature.h at its TEST_DEPTHS; written by\n"
                    "# \"search_bench signature\". A change to the search that alters them\n"
                    "# writes this file anew and gives the full benchmark total as \"bench: N\".\n");
        std::printf("depths %d %d %d\n", depths.normal, depths.drops, depths.giveaway);
        for (int i = 0; i < POSITION_COUNT; ++i)
            std::printf("position %d %s %ld\n", i + 1, variant_name(positions[i].variant),
                        per_position[i]);
        std::printf("total %ld\n", total_nodes);
        free_hash_tables();
        free_eval_cache();
        return 0;
    }
    for (int i = 0; i < POSITION_COUNT; ++i)
        std::printf("position %d (%s): %ld nodes, %.3f s\n", i + 1,
                    variant_name(positions[i].variant), per_position[i], per_position_secs[i]);
    std::printf("Depth %d (normal), %d (crazyhouse, bughouse), %d (suicide, losers)\n",
                depths.normal, depths.drops, depths.giveaway);
    std::printf("Nodes: %ld\n", total_nodes);
    std::printf("Time: %.3f s\n", secs);
    std::printf("NPS: %.0f\n", secs > 0 ? total_nodes / secs : 0.0);
    free_hash_tables();
    free_eval_cache();
    return 0;
}
