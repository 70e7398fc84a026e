// Self-play games for the tuner: the engine plays both sides at a fixed
// iteration depth from a few random opening plies, and every quiet position
// of the game (side to move not in check, the move found not a capture or a
// promotion, no mate score) is written as a record with the game's result.
//
// Usage: selfplay VARIANT GAMES SEED DEPTH CENTISECONDS [STYLE] > positions.txt
//   VARIANT normal or crazyhouse; DEPTH the iteration depth (each game plays
//   at DEPTH or DEPTH + 1, chosen at random), each move stopped after at
//   most about CENTISECONDS as a fixed time per move would be; STYLE
//   classic (default) or strong. A summary goes to standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/state.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/loop.h"
#include "play/think.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/rootsearch.h"
#include "search/style.h"
#include "search/timecontrol.h"
#include "tools/tuning/records.h"

namespace {

uint64_t rng_state;
uint32_t rng() {
    rng_state ^= rng_state << 13;
    rng_state ^= rng_state >> 7;
    rng_state ^= rng_state << 17;
    return static_cast<uint32_t>(rng_state >> 11);
}

void clear_tables() {
    clear_hash_tables();
    for (int i = 0; i < tt_entries; ++i) quiesce_table[i] = QuiesceEntry{};
    clear_eval_cache();
    own_context().clear_ordering();
}

int legal_moves(MoveList list, int* index) {
    Position& pos = game_position();
    generate_moves(pos, list);
    return legal_move_indices(pos, list, pos.gen_count, index);
}

// Bare kings, or a king and one minor piece against a bare king.
bool insufficient_material() {
    Position& pos = game_position();
    if (variant != Normal) return false;
    int minors = 0;
    for (int p = WhitePawn; p <= BlackBishop; ++p) {
        if (p == WhiteKing || p == BlackKing) continue;
        int n = 0;
        for (SquareSet b = pos.piece_sets[p]; b; b &= b - 1) ++n;
        if (n == 0) continue;
        if (p == WhiteKnight || p == BlackKnight || p == WhiteBishop || p == BlackBishop) minors += n;
        else return false;
    }
    return minors <= 1;
}

struct GameOutcome {
    double white_score;
    int plies;
};

// One game; its quiet positions are appended to lines.
GameOutcome play_game(int v, int depth, int centis, std::vector<std::string>& lines) {
    Position& pos = game_position();
    variant = v;
    set_piece_values(v);
    for (int p = 0; p < PIECE_CODES; ++p) hand_value[p] = hand_value_default[p];
    new_game_position(pos);
    clear_hands(pos);
    compute_keys(pos);
    start_game_record();
    clear_tables();
    game_result = InProgress;
    game_phase = Opening;
    book_line_plies = BOOK_PLY_LIMIT;

    MoveList list;
    int index[MAX_MOVES];
    const int random_plies = 4 + rng() % 7;
    int decided = 0, decided_sign = 0;
    for (int p = 0;; ++p) {
        const int n = legal_moves(list, index);
        if (n == 0) {
            if (side_in_check(pos)) return {pos.white_to_move ? 0.0 : 1.0, p};
            return {0.5, p};
        }
        if (pos.fifty_count >= FIFTY_MOVE_PLIES ||
            is_draw_by_repetition(pos, game_record, pos.ply, nullptr) || insufficient_material() || p >= 400)
            return {0.5, p};
        Move m;
        if (p < random_plies) {
            m = list[index[rng() % n]];
        } else {
            iteration_limit = depth;
            time_manager.limits.move_time = centis;
            time_manager.limits.moves_to_go = 0;
            m = think(pos);
            pos.ply = 0;
            if (is_null_move(m)) return {0.5, p};
            const int score = own_context().root_best_score;
            const bool capture = m.captured != Empty && m.captured != 0;
            const bool promotion = m.from != 0 && m.promoted != 0;
            const bool quiet = !side_in_check(pos) && !capture && !promotion && m.ep == 0;
            if (quiet && score > -MATE_FOUND && score < MATE_FOUND) lines.push_back(records::position_line());
            // Both sides see a decisive score for several plies: adjudicated.
            const int white_score = pos.white_to_move ? score : -score;
            const int sign = white_score > 1200 ? 1 : white_score < -1200 ? -1 : 0;
            decided = sign != 0 && sign == decided_sign ? decided + 1 : sign != 0;
            decided_sign = sign;
            if (decided >= 8) return {sign > 0 ? 1.0 : 0.0, p};
        }
        play_opponent_move(m);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Position& pos = game_position();
    if (argc < 6) {
        std::fputs("Usage: selfplay normal|crazyhouse GAMES SEED DEPTH CENTISECONDS [classic|strong]\n", stderr);
        return 2;
    }
    const int v = std::strcmp(argv[1], "crazyhouse") == 0 ? Crazyhouse : Normal;
    const int games = std::atoi(argv[2]);
    rng_state = 0x9e3779b97f4a7c15ull ^ (std::strtoull(argv[3], nullptr, 10) * 0x2545f4914f6cdd1dull);
    if (!rng_state) rng_state = 1;
    const int depth = std::atoi(argv[4]);
    const int centis = std::atoi(argv[5]);
    StyleName style_name = StyleName::Classic;
    if (argc > 6 && !parse_style_name(argv[6], &style_name)) return 2;

    // Start-up output and thinking lines go nowhere.
    const int saved_stdout = dup(1);
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    select_style(style_name);
    set_configuration_defaults();
    init_zobrist(pos);
    alloc_hash_tables();
    alloc_eval_cache();
    build_tropism_tables();
    reset_front_end_state();
    xboard_mode = 0;
    post_mode = 0;

    FILE* out = fdopen(saved_stdout, "w");
    int wins = 0, losses = 0, draws = 0;
    long positions = 0;
    for (int g = 0; g < games; ++g) {
        std::vector<std::string> lines;
        const GameOutcome o = play_game(v, depth + static_cast<int>(rng() % 2), centis, lines);
        const char* result = o.white_score == 1.0 ? "1" : o.white_score == 0.0 ? "0" : "0.5";
        for (const std::string& l : lines) std::fprintf(out, "%s%s\n", l.c_str(), result);
        std::fflush(out);
        positions += static_cast<long>(lines.size());
        if (o.white_score == 1.0) ++wins;
        else if (o.white_score == 0.0) ++losses;
        else ++draws;
    }
    std::fprintf(stderr, "selfplay %s: %d games, white +%d =%d -%d, %ld positions\n", argv[1], games, wins,
                 draws, losses, positions);
    return 0;
}
