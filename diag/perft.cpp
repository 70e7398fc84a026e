#include "diag/perft.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"

long perft_count = 0;
int perft_depth = PERFT_DEPTH_DEFAULT;

void perft(int depth) {
    if (depth <= 0) return;
    MoveList list;
    generate_moves(list);
    const int n = gen_count;
    for (int i = 0; i < n; ++i) {
        make_move(list, i);
        if (move_was_legal(list, i)) {
            ++perft_count;
            perft(depth - 1);
        }
        unmake_move(list, i);
    }
}

namespace {

// A readable depth replaces perft_depth. A negative one counts nothing, and
// the walk never goes deeper than the undo stack allows.
void read_depth(const char* line) {
    if (std::strlen(line) <= 6) return;
    const char* start = line + 6;
    char* end = nullptr;
    long value = std::strtol(start, &end, 10);
    if (end == start) return;
    const long deepest = MAX_PLY - 1 - ply;
    if (value < 0) value = 0;
    else if (value > deepest) value = deepest;
    perft_depth = static_cast<int>(value);
}

}  // namespace

void perft_command(const char* line) {
    read_depth(line);
    perft_count = 0;
    const int saved_ep = ep_square;
    perft(perft_depth);
    ep_square = saved_ep;
    std::printf("Raw nodes for depth %d: %ld\n", perft_depth, perft_count);
    std::fflush(stdout);
}
