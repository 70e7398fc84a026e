// Fits the weights of the losing games' evaluation (eval/suicide.h,
// LosingGameWeights) to game results. Each giveaway (suicide) or losers game
// of the PGN files is replayed, and every position after the first eight
// plies where the side to move is free to move quietly (the positions the
// alpha-beta search scores) gives its terms and the game's result. A
// logistic fit (Newton steps, a pull to zero) of the result on the
// terms, each weight once for a full board and once for an empty one
// (eval/suicide.h: the evaluation blends them by the lateness), on nine
// tenths of the positions; the loss is reported on the other tenth against
// the choices of move alone. The weights are printed as fitted and times
// SCALE (default 221, which gives the choices of move about the weight 10
// of the evaluation's older form in giveaway).
//
// Usage: losing_fit giveaway|losers [--one-set] [--scale N] [--pull X]
//        [--teacher NAME [--teacher-slope K]] FILE.pgn...
// (--one-set: one set for the whole game, printed as the full board's;
// --pull: the pull to zero on the logistic weights, default 0.003;
// --teacher: instead of the game's result, the score the engine NAME gave
// with each of its moves (xboard's "{score/depth time}" comment, in pawns
// from the mover's side, capped at 10) is the target, as the chance
// 1 / (1 + e^(-K score)) of a win for the side to move (K default 0.4);
// only the positions where NAME was to move are fitted)
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/legal.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/state.h"
#include "eval/cache.h"
#include "eval/suicide.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/loop.h"
#include "search/search.h"
#include "search/style.h"
#include "tools/tuning/pgn_games.h"

namespace {

// Mobility, the six kinds, pawn ranks, tempo.
constexpr int BASE = 9, TERMS = 18;
const char* term_names[BASE] = {"mobility", "pawn", "knight", "bishop", "rook", "queen", "king", "pawn_ranks",
                                "tempo"};

struct Sample {
    double x[TERMS];
    double y;
};

// True when the side to move has a legal move and is not obliged to capture.
bool free_to_move(Position& pos) {
    MoveList moves;
    generate_moves(pos, moves);
    const int count = keep_obliged_captures(pos, moves, pos.gen_count);
    bool any = false, quiet = false;
    for (int i = 0; i < count; ++i) {
        if (!is_legal_move(pos, moves, i)) continue;
        any = true;
        if (moves[i].captured == Empty) quiet = true;
    }
    return any && quiet;
}

bool one_set = false;

// The score in pawns at the front of an xboard move comment ("+1.25/16 3"),
// capped at 10 either way; false when the comment has none.
bool comment_score(const std::string& text, double* score) {
    double s = 0;
    int depth = 0;
    if (std::sscanf(text.c_str(), "%lf/%d", &s, &depth) != 2) return false;
    *score = std::max(-10.0, std::min(10.0, s));
    return true;
}

Sample sample_of(Position& pos, double result) {
    LosingGameTerms t;
    losing_game_terms(pos, &t);
    Sample s;
    double x[BASE];
    x[0] = t.mobility;
    for (int k = 0; k < LosingGameTerms::KINDS; ++k) x[1 + k] = t.kinds[k];
    x[7] = t.pawn_ranks;
    x[8] = t.white_to_move;
    const double late = one_set ? 0 : losing_game_lateness(pos) / static_cast<double>(LOSING_GAME_LATE_MAX);
    for (int j = 0; j < BASE; ++j) {
        s.x[j] = x[j] * (1 - late);
        s.x[BASE + j] = x[j] * late;
    }
    s.y = result;
    return s;
}

double sigmoid(double z) { return 1.0 / (1.0 + std::exp(-z)); }

double loss(const std::vector<Sample>& set, const double* b, const bool* used) {
    double sum = 0;
    for (const Sample& s : set) {
        double z = 0;
        for (int j = 0; j < TERMS; ++j)
            if (used[j]) z += b[j] * s.x[j];
        const double p = std::min(std::max(sigmoid(z), 1e-9), 1 - 1e-9);
        sum -= s.y * std::log(p) + (1 - s.y) * std::log(1 - p);
    }
    return set.empty() ? 0 : sum / static_cast<double>(set.size());
}

// Newton's method on the cross-entropy with a pull of lambda to zero.
void fit(const std::vector<Sample>& set, double* b, const bool* used, double lambda) {
    for (int j = 0; j < TERMS; ++j) b[j] = 0;
    for (int step = 0; step < 25; ++step) {
        double g[TERMS] = {}, h[TERMS][TERMS + 1] = {};
        for (const Sample& s : set) {
            double z = 0;
            for (int j = 0; j < TERMS; ++j)
                if (used[j]) z += b[j] * s.x[j];
            const double p = sigmoid(z), w = p * (1 - p);
            for (int i = 0; i < TERMS; ++i) {
                if (!used[i]) continue;
                g[i] += (p - s.y) * s.x[i];
                for (int j = 0; j < TERMS; ++j)
                    if (used[j]) h[i][j] += w * s.x[i] * s.x[j];
            }
        }
        const double n = static_cast<double>(set.size());
        for (int i = 0; i < TERMS; ++i) {
            g[i] = g[i] / n + lambda * b[i];
            for (int j = 0; j < TERMS; ++j) h[i][j] /= n;
            h[i][i] += used[i] ? lambda : 1.0;
            h[i][TERMS] = used[i] ? g[i] : 0;
        }
        // Gaussian elimination with partial pivoting.
        for (int c = 0; c < TERMS; ++c) {
            int best = c;
            for (int r = c + 1; r < TERMS; ++r)
                if (std::fabs(h[r][c]) > std::fabs(h[best][c])) best = r;
            for (int k = 0; k <= TERMS; ++k) std::swap(h[c][k], h[best][k]);
            for (int r = 0; r < TERMS; ++r) {
                if (r == c || h[c][c] == 0) continue;
                const double f = h[r][c] / h[c][c];
                for (int k = c; k <= TERMS; ++k) h[r][k] -= f * h[c][k];
            }
        }
        for (int i = 0; i < TERMS; ++i)
            if (used[i] && h[i][i] != 0) b[i] -= h[i][TERMS] / h[i][i];
    }
}

}  // namespace

using namespace pgn_games;

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "giveaway") && std::strcmp(argv[1], "losers"))) {
        std::fprintf(stderr,
                     "usage: losing_fit giveaway|losers [--one-set] [--scale N] [--pull X] [--teacher NAME "
                     "[--teacher-slope K]] FILE.pgn...\n");
        return 2;
    }
    const bool losers = std::strcmp(argv[1], "losers") == 0;
    int first = 2;
    double scale = 221, pull = 3e-3, slope = 0.4;
    const char* teacher = nullptr;
    for (;;) {
        if (first + 1 < argc && !std::strcmp(argv[first], "--teacher")) {
            teacher = argv[first + 1];
            first += 2;
        } else if (first + 1 < argc && !std::strcmp(argv[first], "--teacher-slope")) {
            slope = std::atof(argv[first + 1]);
            first += 2;
        } else if (first < argc && !std::strcmp(argv[first], "--one-set")) {
            one_set = true;
            first += 1;
        } else if (first + 1 < argc && (!std::strcmp(argv[first], "--scale") || !std::strcmp(argv[first], "--pull"))) {
            (argv[first][2] == 's' ? scale : pull) = std::atof(argv[first + 1]);
            first += 2;
        } else {
            break;
        }
    }
    Position& pos = game_position();
    FILE* out = set_up_quiet_engine();
    if (!out) return 1;
    select_style(StyleName::Strong);

    std::vector<Sample> train, held;
    long games = 0, used_games = 0;
    for_each_game(argv + first, argc - first, [&](const char*, const Game& g) {
        const bool match = losers ? g.variant == "losers" : (g.variant == "giveaway" || g.variant == "suicide");
        const double result = g.result == "1-0" ? 1 : g.result == "0-1" ? 0 : g.result == "1/2-1/2" ? 0.5 : -1;
        if (!match || result < 0) return;
        ++games;
        variant = losers ? Losers : Suicide;
        set_piece_values(variant);
        set_up_game_start(pos, g);
        std::vector<Sample> game_samples;
        bool ok = true;
        for (size_t i = 0; i < g.moves.size(); ++i) {
            const bool white_moves = pos.white_to_move;
            if (teacher) {
                double score = 0;
                if (i >= 8 && (white_moves ? g.white : g.black) == teacher && comment_score(g.comments[i], &score) &&
                    free_to_move(pos)) {
                    const double p = sigmoid(slope * score);
                    game_samples.push_back(sample_of(pos, white_moves ? p : 1 - p));
                }
            } else if (i >= 8 && free_to_move(pos)) {
                game_samples.push_back(sample_of(pos, result));
            }
            Move m;
            if (!match_san(g.moves[i], &m)) {
                ok = false;
                break;
            }
            play_opponent_move(m);
        }
        if (!ok) return;
        ++used_games;
        // Whole games go to one side of the split.
        std::vector<Sample>& dest = used_games % 10 == 0 ? held : train;
        dest.insert(dest.end(), game_samples.begin(), game_samples.end());
    });
    std::fprintf(out, "%s: %ld games, %ld replayed, %zu positions fitted, %zu held out\n", argv[1], games,
                 used_games, train.size(), held.size());
    bool all[TERMS], mobility_only[TERMS] = {};
    for (int j = 0; j < TERMS; ++j) all[j] = !(losers && j % BASE == 6) && !(one_set && j >= BASE);
    mobility_only[0] = true;
    mobility_only[BASE] = !one_set;
    double b[TERMS], m[TERMS];
    fit(train, m, mobility_only, 1e-4);
    fit(train, b, all, pull);
    const double zero[TERMS] = {};
    std::fprintf(out, "loss (fitted / held out): no terms %.6f / %.6f, mobility alone %.6f / %.6f, all terms %.6f / %.6f\n",
                 loss(train, zero, all), loss(held, zero, all), loss(train, m, mobility_only),
                 loss(held, m, mobility_only), loss(train, b, all), loss(held, b, all));
    std::fprintf(out, "weights (logistic, and times %g), full board / empty board:\n", scale);
    for (int j = 0; j < BASE; ++j)
        if (all[j])
            std::fprintf(out, "  %-10s %9.5f %9.5f  %6ld %6ld\n", term_names[j], b[j], b[BASE + j],
                         std::lround(b[j] * scale), std::lround(b[BASE + j] * scale));
    std::fprintf(out, "mobility alone: %.5f %.5f\n", m[0], m[BASE]);
    return 0;
}
