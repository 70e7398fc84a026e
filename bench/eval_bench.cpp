// Evaluations per second on a fixed set of positions, one per variant and
// orthodox phase, with the evaluation cache defeated as the speed test does
// it (the key changes before every call). Ends with the speed test on the
// initial position.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/position.h"
#include "board/state.h"
#include "book/binbook.h"
#include "diag/speed.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/loop.h"
#include "proof/pnsearch.h"
#include "search/hash.h"

namespace {

// One row of the benchmark. The phase and the hand totals are fixed here and not worked out from
// the board, so a row exercises the evaluation terms of exactly the phase it names.
struct BenchPosition {
    const char* name;
    int variant;
    int phase;
    const char* fen;
    int white_hand;  // hand totals, as the hands would give them
    int black_hand;
};

const BenchPosition positions[] = {
    {"normal opening", Normal, Opening,
     START_FEN, 0, 0},
    {"normal middlegame", Normal, Middlegame,
     "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQ - 0 1", 0, 0},
    {"normal endgame", Normal, Endgame, "8/5pk1/6p1/8/3R4/6P1/5PKP/3r4 w - - 0 1", 0, 0},
    {"crazyhouse", Crazyhouse, Middlegame,
     "r1b1k2r/ppp2ppp/2n5/3q4/3P4/5N2/PPP2PPP/R1BQK2R w KQkq - 0 1", 540, -330},
    {"bughouse", Bughouse, Middlegame,
     "r3k2r/ppp2ppp/2n1b3/3q4/3P4/2N2N2/PPP2PPP/R1BQK2R b KQkq - 0 1", 100, -910},
    {"losers", Losers, Middlegame,
     "rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1", 0, 0},
    {"suicide", Suicide, Middlegame,
     "rnbqkbnr/p1pppppp/8/1p6/4P3/8/PPPP1PPP/RNBQKBNR w - - 0 1", 0, 0},
};

constexpr int CALLS = 1000000;

// Loads a row into the shared game position and the globals that go with it. Moved counts and
// holdings are cleared first so that nothing is left from the previous row. The hand totals and
// the phase are assigned after the FEN is read, so the row's values are the ones in force when
// timing starts.
void setup(const BenchPosition& p) {
    Position& pos = game_position();
    variant = p.variant;
    set_piece_values(p.variant);
    std::memset(pos.moved_count, 0, sizeof pos.moved_count);
    std::memset(pos.holdings, 0, sizeof pos.holdings);
    set_board_from_fen(pos, p.fen);
    pos.white_hand_value = p.white_hand;
    pos.black_hand_value = p.black_hand;
    compute_keys(pos);
    game_phase = p.phase;
}

// Returns evaluations per second; the checksum keeps the calls alive.
double time_evaluations(long& checksum) {
    Position& pos = game_position();
    // The loop below steps the key once per call, so the true key is kept here and put back after
    // the clock stops. main() evaluates the same position again to print its score, and that call
    // must see the key that belongs to the board.
    uint32_t key = pos.hash_key;
    auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < CALLS; ++n) {
        checksum += evaluate(pos);
        ++pos.hash_key;
    }
    auto end = std::chrono::steady_clock::now();
    pos.hash_key = key;
    double seconds = std::chrono::duration<double>(end - start).count();
    return seconds > 0 ? CALLS / seconds : 0;
}

}  // namespace

int main() {
    Position& pos = game_position();
    read_configuration();
    init_zobrist(pos);
    long checksum = 0;
    double total_seconds = 0;
    for (const BenchPosition& p : positions) {
        setup(p);
        double rate = time_evaluations(checksum);
        // Turns the rate back into the seconds it came from: 1000000 calls at 2000000 a second
        // took 0.5 s.
        total_seconds += rate > 0 ? CALLS / rate : 0;
        std::printf("%-18s %10.0f evals/s  (score %d)\n", p.name, rate, evaluate(pos));
    }
    int count = static_cast<int>(sizeof positions / sizeof positions[0]);
    // All calls over all seconds, not the mean of the rates, so slow rows weigh more. Two rows at
    // 1 and 3 million a second would give 2000000 / 1.333 s, about 1.5 million, where the mean
    // would be 2 million.
    std::printf("%-18s %10.0f evals/s  (checksum %ld)\n", "all", count * CALLS / total_seconds,
                checksum);

    // The loop leaves the variant, piece values and phase of its last row, suicide, in the
    // globals. All are set back before the speed test runs on the initial position.
    variant = Normal;
    set_piece_values(Normal);
    new_game_position(pos);
    compute_keys(pos);
    game_phase = Opening;
    std::printf("speed on the initial position:\n");
    speed_command(pos);
    free_hash_tables();
    free_eval_cache();
    return 0;
}
