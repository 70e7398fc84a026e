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
#include "tools/tuning/records.h"

namespace {

struct Game {
    std::string variant = "normal", result, fen;
    std::vector<std::string> moves;
};

// Reads the next game's tags and move tokens; false at the end of the file.
bool read_game(FILE* f, Game& g) {
    g = Game{};
    int c;
    bool any = false;
    // Tags.
    for (;;) {
        while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {}
        if (c == EOF) return any;
        if (c != '[') {
            std::ungetc(c, f);
            break;
        }
        any = true;
        std::string tag;
        while ((c = std::fgetc(f)) != EOF && c != ']') tag += static_cast<char>(c);
        const size_t q1 = tag.find('"'), q2 = tag.rfind('"');
        if (q1 == std::string::npos || q2 <= q1) continue;
        const std::string name = tag.substr(0, tag.find(' ')), value = tag.substr(q1 + 1, q2 - q1 - 1);
        if (name == "Variant") g.variant = value;
        if (name == "Result") g.result = value;
        if (name == "FEN") g.fen = value;
    }
    // Movetext up to the result token.
    std::string token;
    int depth = 0;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '{') {
            while ((c = std::fgetc(f)) != EOF && c != '}') {}
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')') { --depth; continue; }
        if (depth > 0) continue;
        if (std::isspace(c)) {
            if (!token.empty()) {
                if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") return true;
                if (!std::isdigit(static_cast<unsigned char>(token[0])) && token[0] != '$') g.moves.push_back(token);
                else if (token.find('.') != std::string::npos) {
                    // "12.e4" without a space after the number.
                    const std::string rest = token.substr(token.find_last_of('.') + 1);
                    if (!rest.empty()) g.moves.push_back(rest);
                }
                token.clear();
            }
            continue;
        }
        token += static_cast<char>(c);
    }
    return true;
}

// Move text without check marks, capture signs and the "=" of promotions.
std::string plain(const char* text) {
    std::string s;
    for (const char* c = text; *c; ++c)
        if (!std::strchr("+#x=!?", *c)) s += *c;
    return s;
}

// The legal move the SAN (or coordinate) text names.
bool match_san(const std::string& token, Move* out) {
    Position& pos = game_position();
    if (match_input_move(pos, token.c_str(), out)) return true;
    const std::string want = plain(token.c_str());
    MoveList list;
    generate_moves(pos, list);
    const int n = pos.gen_count;
    for (int i = 0; i < n; ++i) {
        if (!is_legal_move(pos, list, i)) continue;
        char text[MOVE_TEXT_SIZE];
        format_san(pos, text, list[i]);
        if (plain(text) == want) {
            *out = list[i];
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Position& pos = game_position();
    const int saved_stdout = dup(1);
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    set_configuration_defaults();
    init_zobrist(pos);
    alloc_eval_cache();
    build_tropism_tables();
    reset_front_end_state();
    FILE* out = fdopen(saved_stdout, "w");

    long games = 0, used = 0, positions = 0;
    for (int a = 1; a < argc; ++a) {
        FILE* f = std::fopen(argv[a], "r");
        if (!f) {
            std::perror(argv[a]);
            continue;
        }
        Game g;
        while (read_game(f, g)) {
            ++games;
            const char* result = g.result == "1-0"       ? "1"
                                 : g.result == "0-1"     ? "0"
                                 : g.result == "1/2-1/2" ? "0.5"
                                                         : nullptr;
            const int v = g.variant == "normal" ? Normal : g.variant == "crazyhouse" ? Crazyhouse : -1;
            if (!result || v < 0) continue;
            variant = v;
            set_piece_values(v);
            for (int p = 0; p < PIECE_CODES; ++p) hand_value[p] = hand_value_default[p];
            new_game_position(pos);
            clear_hands(pos);
            if (!g.fen.empty()) set_board_from_fen(pos, g.fen.c_str());
            compute_keys(pos);
            start_game_record();
            std::vector<std::string> lines;
            bool ok = true;
            for (size_t i = 0; i < g.moves.size(); ++i) {
                Move m;
                if (!match_san(g.moves[i], &m)) {
                    std::fprintf(stderr, "%s: game %ld: move %zu \"%s\" does not replay\n", argv[a], games, i + 1,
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
            if (!ok) continue;
            ++used;
            for (const std::string& l : lines) std::fprintf(out, "%s%s\n", l.c_str(), result);
            positions += static_cast<long>(lines.size());
        }
        std::fclose(f);
    }
    std::fflush(out);
    std::fprintf(stderr, "pgn_positions: %ld games, %ld replayed, %ld positions\n", games, used, positions);
    return 0;
}
