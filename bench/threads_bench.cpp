// Time to depth of the strong style's parallel search: the signature
// positions (bench/search_signature.h) searched to fixed iteration depths
// with 1, 2, 4 and 8 threads in one run, and the time of each thread count
// against one thread's.
// Usage: threads_bench [normal depth] [crazyhouse/bughouse depth] [suicide/losers depth]
//                      [hash megabytes]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "board/numbers.h"
#include "diag/search_signature.h"
#include "eval/cache.h"
#include "frontend/loop.h"
#include "frontend/uci.h"
#include "search/hash.h"
#include "search/style.h"
#include "search/threads.h"

namespace {

// The upper bound is passed in because the same reader serves the depths, limited by
// MAX_ITERATION, and the hash size, limited by UCI_HASH_MAX_MB. A refused text keeps the fallback.
int read_count(const char* text, int fallback, int most) {
    long v = 0;
    return read_number(text, &v, {1, most}) ? static_cast<int>(v) : fallback;
}

// One thread must stay first: every ratio below divides by column 0, and the heading prints
// "thread" without an "s" for that column only.
constexpr int THREAD_COUNTS[] = {1, 2, 4, 8};
constexpr int RUNS = sizeof THREAD_COUNTS / sizeof THREAD_COUNTS[0];

}  // namespace

int main(int argc, char** argv) {
    Position& pos = game_position();
    using namespace signature;
    Depths depths = {10, 8, 8};
    int hash_mb = 64;
    if (argc > 1) depths.normal = read_count(argv[1], depths.normal, MAX_ITERATION);
    if (argc > 2) depths.drops = read_count(argv[2], depths.drops, MAX_ITERATION);
    if (argc > 3) depths.giveaway = read_count(argv[3], depths.giveaway, MAX_ITERATION);
    if (argc > 4) hash_mb = read_count(argv[4], hash_mb, UCI_HASH_MAX_MB);

    // No reporter is installed: the search's lines are not shown.
    init_zobrist(pos);
    // Sets the entry counts of both tables from the one megabyte figure, so it has to come before
    // the allocations. The tables then keep this size for every thread count, which keeps the runs
    // comparable.
    table_sizes_for_megabytes(hash_mb, &tt_entries, &ecache_entries);
    alloc_hash_tables();
    alloc_eval_cache();
    select_style(StyleName::Strong);

    // Results are kept by run and position and printed only after all searches, because the report
    // has a row for each position and a column for each thread count, while the searches go column
    // by column.
    double secs[RUNS][POSITION_COUNT];
    long nodes[RUNS][POSITION_COUNT];
    for (int r = 0; r < RUNS; ++r) {
        set_requested_threads(THREAD_COUNTS[r]);
        for (int i = 0; i < POSITION_COUNT; ++i) {
            const auto start = std::chrono::steady_clock::now();
            search_position(pos, positions[i], depths);
            secs[r][i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Read straight after the search it belongs to, before the next one starts, and
            // outside the time taken above.
            nodes[r][i] = searched_nodes();
        }
    }

    std::printf("Depth %d (normal), %d (crazyhouse, bughouse), %d (suicide, losers); %d MB; "
                "%d processors\n",
                depths.normal, depths.drops, depths.giveaway, hash_mb, machine_cores());
    std::printf("position    ");
    for (int r = 0; r < RUNS; ++r) std::printf("  %d thread%s", THREAD_COUNTS[r], r ? "s" : " ");
    std::printf("   (seconds)\n");
    double total[RUNS] = {};
    long total_nodes[RUNS] = {};
    for (int i = 0; i < POSITION_COUNT; ++i) {
        std::printf("%2d %-9s", i + 1, variant_name(positions[i].variant));
        for (int r = 0; r < RUNS; ++r) {
            std::printf("  %9.3f", secs[r][i]);
            // The column totals build up while the rows are printed, so the total, ratio and speed
            // lines must follow this loop.
            total[r] += secs[r][i];
            total_nodes[r] += nodes[r][i];
        }
        std::printf("\n");
    }
    std::printf("total       ");
    for (int r = 0; r < RUNS; ++r) std::printf("  %9.3f", total[r]);
    std::printf("\nvs 1 thread ");
    // Above 1 means faster than one thread: 12 s with one thread and 4 s with four prints 3.00 in
    // the third column. The first column compares with itself and prints 1.00.
    for (int r = 0; r < RUNS; ++r) std::printf("  %9.2f", total[r] > 0 ? total[0] / total[r] : 0.0);
    std::printf("   (time to depth, 1 thread's time / this time)\n");
    // The same ratio per group of variants: one slow position weighs less.
    const char* group_names[3] = {"normal", "drops", "giveaway"};
    for (int g = 0; g < 3; ++g) {
        double t[RUNS] = {};
        for (int i = 0; i < POSITION_COUNT; ++i) {
            const int v = positions[i].variant;
            // Every variant that is neither normal nor a drop variant falls into the last group.
            // If normal goes from 20 s to 10 s and giveaway stays at 2 s, the groups show 2.00 and
            // 1.00, where the line for all positions shows 22 / 12, or 1.83.
            const int group = v == Normal ? 0 : (v == Crazyhouse || v == Bughouse) ? 1 : 2;
            if (group != g) continue;
            for (int r = 0; r < RUNS; ++r) t[r] += secs[r][i];
        }
        std::printf("%-12s", group_names[g]);
        for (int r = 0; r < RUNS; ++r) std::printf("  %9.2f", t[r] > 0 ? t[0] / t[r] : 0.0);
        std::printf("\n");
    }
    std::printf("nodes/s     ");
    // Speed in millions, from the summed nodes and seconds of a column: 30000000 nodes in 12 s
    // prints 2.50M. It can rise while the time to depth does not, if the extra threads search more
    // nodes.
    for (int r = 0; r < RUNS; ++r)
        std::printf("  %8.2fM", total[r] > 0 ? total_nodes[r] / total[r] / 1e6 : 0.0);
    std::printf("\n");
    free_hash_tables();
    free_eval_cache();
    return 0;
}
