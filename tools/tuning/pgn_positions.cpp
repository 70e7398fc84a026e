// Training positions from games in PGN (the match harness's games.pgn): each
// game is replayed, and every quiet position (side to move not in check, the
// move played from it not a capture or a promotion) after the first eight
// plies is written as a record with the game's result. Games without a
// result, in another variant than normal chess or crazyhouse, or with a move
// that does not replay are skipped.
//
// Usage: pgn_positions FILE.pgn... > positions.txt   (a summary goes to standard error)
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/fen.h"
#include "board/position.h"
#include "board/state.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/loop.h"
#include "tools/tuning/pgn_games.h"
#include "tools/tuning/records.h"

using namespace pgn_games;

int main(int argc, char** argv) {
    Position& pos = game_position();
    FILE* out = set_up_quiet_engine();
    if (!out) return 1;

    long games = 0, used = 0, positions = 0;
    for_each_game(argv + 1, argc - 1, [&](const char* path, const Game& g) {
        ++games;
        const char* result = g.result == "1-0"       ? "1"
                             : g.result == "0-1"     ? "0"
                             : g.result == "1/2-1/2" ? "0.5"
                                                     : nullptr;
        const int v = g.variant == "normal" ? Normal : g.variant == "crazyhouse" ? Crazyhouse : -1;
        if (!result || v < 0) return;
        variant = v;
        set_piece_values(v);
        for (int p = 0; p < PIECE_CODES; ++p) hand_value[p] = hand_value_default[p];
        set_up_game_start(pos, g);
        std::vector<std::string> lines;
        bool ok = true;
        for (size_t i = 0; i < g.moves.size(); ++i) {
            Move m;
            if (!match_san(g.moves[i], &m)) {
                std::fprintf(stderr, "%s: game %ld: move %zu \"%s\" does not replay\n", path, games, i + 1,
                             g.moves[i].c_str());
                ok = false;
                break;
            }
            const bool capture = m.captured != Empty && m.captured != 0;
            const bool promotion = m.from != 0 && m.promoted != 0;
            if (i >= 8 && !side_in_check(pos) && !capture && !promotion && m.ep == 0)
                lines.push_back(records::position_line());
            play_opponent_move(m);
        }
        if (!ok) return;
        ++used;
        for (const std::string& l : lines) std::fprintf(out, "%s%s\n", l.c_str(), result);
        positions += static_cast<long>(lines.size());
    });
    std::fflush(out);
    std::fprintf(stderr, "pgn_positions: %ld games, %ld replayed, %ld positions\n", games, used, positions);
    return 0;
}
