// Reading the match harness's PGN games for the training tools: the tags
// and move tokens of each game, and the legal move a SAN token names.
#pragma once

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/legal.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/state.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/loop.h"

namespace pgn_games {

// The engine's state for replaying games, with everything it would print
// sent to /dev/null; returns the tool's own output (standard output as it
// was), or nullptr when /dev/null cannot be opened.
inline FILE* set_up_quiet_engine() {
    Position& pos = game_position();
    const int saved_stdout = dup(1);
    if (!std::freopen("/dev/null", "w", stdout)) return nullptr;
    set_configuration_defaults();
    init_zobrist(pos);
    alloc_eval_cache();
    build_tropism_tables();
    reset_front_end_state();
    return fdopen(saved_stdout, "w");
}

struct Game {
    std::string variant = "normal", result, fen, white, black;
    std::vector<std::string> moves;
    std::vector<std::string> comments;  // the comment after each move, "" for none
};

// Reads the next game's tags and move tokens; false at the end of the file.
inline bool read_game(FILE* f, Game& g) {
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
        if (name == "White") g.white = value;
        if (name == "Black") g.black = value;
    }
    // Movetext up to the result token.
    std::string token;
    int depth = 0;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '{') {
            std::string text;
            while ((c = std::fgetc(f)) != EOF && c != '}') text += static_cast<char>(c);
            if (depth == 0 && !g.comments.empty() && g.comments.back().empty()) g.comments.back() = text;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')') { --depth; continue; }
        if (depth > 0) continue;
        if (std::isspace(c)) {
            if (!token.empty()) {
                if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") return true;
                if (!std::isdigit(static_cast<unsigned char>(token[0])) && token[0] != '$') {
                    g.moves.push_back(token);
                    g.comments.emplace_back();
                } else if (token.find('.') != std::string::npos) {
                    // "12.e4" without a space after the number.
                    const std::string rest = token.substr(token.find_last_of('.') + 1);
                    if (!rest.empty()) {
                        g.moves.push_back(rest);
                        g.comments.emplace_back();
                    }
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
inline std::string plain(const char* text) {
    std::string s;
    for (const char* c = text; *c; ++c)
        if (!std::strchr("+#x=!?", *c)) s += *c;
    return s;
}

// The legal move the SAN (or coordinate) text names.
inline bool match_san(const std::string& token, Move* out) {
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

// Every game of the named files in turn, with the file's name; a file that
// cannot be opened is named on the error output and passed over.
template <class Visit>
void for_each_game(char** paths, int count, Visit&& visit) {
    for (int a = 0; a < count; ++a) {
        FILE* f = std::fopen(paths[a], "r");
        if (!f) {
            std::perror(paths[a]);
            continue;
        }
        Game g;
        while (read_game(f, g)) visit(paths[a], g);
        std::fclose(f);
    }
}

// The game's first position on the board, with an empty record behind it.
inline void set_up_game_start(Position& pos, const Game& g) {
    new_game_position(pos);
    clear_hands(pos);
    if (!g.fen.empty()) set_board_from_fen(pos, g.fen.c_str());
    compute_keys(pos);
    start_game_record();
}

}  // namespace pgn_games
