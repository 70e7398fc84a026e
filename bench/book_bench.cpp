// Speed of the `book` command: writes a PGN collection of many games and
// runs the book build on it in the current directory (nbook.bin is
// replaced), then reports games per second.
// Usage: book_bench [games] [plies]; default 10000 games of 80 plies.
// The games are random legal games from the start position, written in the
// engine's own algebraic notation; their first plies repeat often, so the
// build stores, counts and weeds as it does for a real collection.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "book/bookbuild.h"
#include "frontend/input.h"
#include "frontend/loop.h"

namespace {

constexpr const char* PGN_NAME = "book-bench.pgn";

// Picks a legal move at random; false when there is none.
bool random_legal_move(Move* out) {
    Position& pos = game_position();
    MoveList list;
    generate_moves(pos, list);
    const int n = pos.gen_count;
    int legal[MAX_MOVES];
    const int count = legal_move_indices(pos, list, n, legal);
    if (count == 0) return false;
    *out = list[legal[next_random() % count]];
    return true;
}

void write_games(int games, int plies) {
    Position& pos = game_position();
    FILE* f = std::fopen(PGN_NAME, "w");
    if (!f) std::exit(2);
    seed_random(20061105);
    for (int g = 1; g <= games; ++g) {
        new_game_position(pos);
        compute_keys(pos);
        pos.ply = 0;
        std::fprintf(f, "[Event \"random game %d\"]\n[Result \"*\"]\n\n", g);
        for (int p = 0; p < plies; ++p) {
            Move m;
            if (!random_legal_move(&m)) break;
            char san[MOVE_TEXT_SIZE];
            format_san(pos, san, m);
            if (p % 2 == 0) std::fprintf(f, "%d. ", p / 2 + 1);
            std::fprintf(f, "%s%s", san, p % 16 == 15 ? "\n" : " ");
            make_one_move(pos, m);
            pos.ply = 0;
        }
        std::fputs("*\n\n", f);
    }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    Position& pos = game_position();
    const int games = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int plies = argc > 2 ? std::atoi(argv[2]) : 80;
    init_zobrist(pos);
    variant = Normal;
    write_games(games, plies);

    // The build reads its two answers from standard input.
    FILE* answers = std::fopen("book-bench.answers", "w");
    if (!answers) return 2;
    std::fprintf(answers, "%s\n1000003\n", PGN_NAME);
    std::fclose(answers);
    if (!std::freopen("book-bench.answers", "r", stdin)) return 2;
    // The report goes to stderr, apart from the benchmark's answers.
    const auto start = std::chrono::steady_clock::now();
    build_binary_book(pos, ask_user);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "book: %d games of up to %d plies in %.2f s: %.0f games/s\n", games, plies,
                 seconds, games / seconds);
    return 0;
}
