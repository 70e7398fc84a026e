#include "diag/speed.h"

#include <cstdio>
#include <ctime>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/types.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "search/hash.h"

namespace {

constexpr int GENERATE_LOOPS = 500000;
constexpr int MAKE_LOOPS = 5000000;
constexpr int EVAL_LOOPS = 1000000;

long processor_ms() { return static_cast<long>(std::clock() * 1000.0 / CLOCKS_PER_SEC); }

// A loop that ends within one clock tick is counted as taking one
// millisecond, so the rate stays finite (a lower bound).
int rate_per_second(long count, long start_ms, long end_ms) {
    long elapsed = end_ms - start_ms;
    if (elapsed < 1) elapsed = 1;
    double rate = count / (elapsed * 0.001);
    return rate > 2147483647.0 ? 2147483647 : static_cast<int>(rate);
}

}  // namespace

void speed_command(Position& pos) {
    MoveList list;

    long start = processor_ms();
    for (int n = 0; n < GENERATE_LOOPS; ++n) generate_moves(pos, list);
    long end = processor_ms();
    std::printf("Movegen speed: %d/s\n", rate_per_second(GENERATE_LOOPS, start, end));

    // The moves are pseudo-legal and played without a legality test: the
    // loop times make and unmake alone. A position without moves has
    // nothing to time.
    int moves = pos.gen_count;
    int make_rate = 0;
    if (moves > 0) {
        start = processor_ms();
        int i = 0;
        for (int n = 0; n < MAKE_LOOPS; ++n) {
            make_move(pos, list, i);
            unmake_move(pos, list, i);
            i = i + 1 < moves ? i + 1 : 0;
        }
        end = processor_ms();
        make_rate = rate_per_second(MAKE_LOOPS, start, end);
    }
    std::printf("Make/unmake speed: %d/s\n", make_rate);

    // Each call sees another key, so every evaluation misses the cache. The
    // key is put back afterwards rather than recomputed: the game record
    // holds the keys the moves gave, and a recomputed one would not match
    // them, so repetitions through this position would go unseen.
    const uint32_t game_key = pos.hash_key;
    eval_cache[0].key = 0;
    start = processor_ms();
    for (int n = 0; n < EVAL_LOOPS; ++n) {
        evaluate(pos);
        ++pos.hash_key;
    }
    end = processor_ms();
    std::printf("Eval speed: %d/s\n", rate_per_second(EVAL_LOOPS, start, end));

    pos.hash_key = game_key;
}
