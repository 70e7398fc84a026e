#include "diag/perft.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"

long perft_count = 0;
int perft_depth = 4;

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

// Deeper walks would run for days even from a quiet position, and nothing
// can stop a walk once it runs, so deeper depths are refused.
constexpr long PERFT_DEPTH_LIMIT = 12;

// A readable depth replaces perft_depth; a negative one counts nothing.
// Returns false, with a word to the user, for a depth past the limit (then
// perft_depth keeps its value and nothing is walked).
bool read_depth(const char* line) {
    if (std::strlen(line) <= 6) return true;
    const char* start = line + 6;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(start, &end, 10);
    if (end == start) return true;
    if (value > PERFT_DEPTH_LIMIT || errno == ERANGE) {
        std::printf("Perft depth refused: at most %ld plies.\n", PERFT_DEPTH_LIMIT);
        return false;
    }
    if (value < 0) value = 0;
    perft_depth = static_cast<int>(value);
    return true;
}

}  // namespace

void perft_command(const char* line) {
    if (!read_depth(line)) return;
    perft_count = 0;
    const int saved_ep = ep_square;
    perft(perft_depth);
    ep_square = saved_ep;
    std::printf("Raw nodes for depth %d: %ld\n", perft_depth, perft_count);
    std::fflush(stdout);
}
