// Checks every row of the perft reference table, including the deep ones the
// unit tests skip, and measures perft speed on two fixed positions.
// Usage: perft_bench [table]; the default table is the repository's own.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/position.h"
#include "diag/perft.h"
#include "diag/perft_suite.h"
#include "frontend/loop.h"

namespace {

// Finds the table from the path this source was compiled under. "/home/x/bench/perft_bench.cpp" is
// cut at the last "/bench/" and gives "/home/x/tests/data/perft-reference.tsv". A relative
// "bench/perft_bench.cpp" has no slash before "bench", so the root becomes "." and the program
// must be started in the repository's root.
std::string default_table() {
    std::string here = __FILE__;
    std::size_t cut = here.rfind("/bench/");
    std::string root = cut == std::string::npos ? "." : here.substr(0, cut);
    return root + "/tests/data/perft-reference.tsv";
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measure(const char* name, const char* fen, int depth) {
    Position& pos = game_position();
    set_up_perft_position(pos, Normal, fen, "", "");
    // The node count comes back through this global, not as a return value, so it is zeroed before
    // each measurement. Both this and the position's setup stay outside the timed part.
    perft_count = 0;
    auto start = std::chrono::steady_clock::now();
    perft(pos, depth);
    double secs = seconds_since(start);
    std::printf("%s depth %d: %ld nodes in %.3f s, %.0f nodes per second\n", name, depth,
                perft_count, secs, secs > 0 ? perft_count / secs : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    Position& pos = game_position();
    init_zobrist(pos);
    std::string path = argc > 1 ? argv[1] : default_table();
    std::vector<PerftRow> rows(1024);
    // The vector keeps its full size as the reader's buffer; only the first n rows hold data, and
    // a negative n means the table could not be read.
    int n = read_perft_table(path.c_str(), rows.data(), static_cast<int>(rows.size()));
    if (n < 0) {
        std::printf("cannot read %s\n", path.c_str());
        return 2;
    }
    int failures = 0;
    long leaves = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        const PerftRow& r = rows[i];
        set_up_perft_position(pos, r.variant, r.fen, r.white_hand, r.black_hand);
        long got = perft_leaves(pos, r.depth);
        leaves += got;
        // A mismatch is counted and printed but does not stop the loop, so one run names every
        // failing row.
        if (got != r.leaves) {
            ++failures;
            std::printf("FAIL %s depth %d: %ld, expected %ld\n", r.id, r.depth, got, r.leaves);
        }
    }
    std::printf("%d rows checked, %d failed, %ld leaves in %.2f s\n", n, failures, leaves,
                seconds_since(start));
    measure("start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 5);
    measure("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4);
    // The exit status reflects the table alone: 1 for a wrong count, 0 otherwise. The speed
    // measurements do not affect it, and 2 is kept for an unreadable table.
    return failures ? 1 : 0;
}
