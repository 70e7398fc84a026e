// The evaluation tuner: fits the weights of one variant's evaluation to game
// results by a logistic (Texel) fit. Each position's evaluation is
// linearised in the weights by finite differences; the linear model is fitted
// by gradient descent on the mean squared error between the result and
// sigmoid(K * score), with a pull towards the starting weights; the
// evaluation is then linearised again at the new weights and fitted once
// more. The evaluation itself gives the losses reported before and after,
// on the positions fitted and on a held-out tenth of them.
//
// Usage: tune normal|crazyhouse [options] FILE...
//   --start classic|tuned   the weights to start from (default tuned)
//   --rounds R              linearise-and-fit rounds (default 2)
//   --iterations N          gradient steps per round (default 1500)
//   --pull L                weight of the pull to the start (default 2e-7)
//   --only P1,P2,...        fit only the weights whose names start with one
//                           of these (the others keep their values)
//   --skip P1,P2,...        and not those starting with one of these
//   --rising                keep each mobility row and the king-attack table
//                           rising with the count (each step of the fit ends
//                           with the nearest rising values, pooling
//                           neighbours that fall)
//   --taper                 normal chess: start a set without endgame values
//                           tapered, its endgame values those that held in
//                           every phase (the opening phase's weights then go
//                           unread and are not fitted)
//   --write PATH            write eval/weights_tuned.h there: the tuned set
//                           with this variant's half replaced
// FILEs hold records (tools/tuning/records.h); positions of the other variant
// are skipped.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/state.h"
#include "eval/evaluate.h"
#include "eval/tropism.h"
#include "eval/tuning.h"
#include "eval/weights.h"
#include "frontend/config.h"
#include "frontend/loop.h"
#include "tools/tuning/records.h"

namespace {

// One weight the fit may change. The name is working data as well as a label: --only and --skip
// match it by prefix, and find_rising_groups finds its rows by it. value_of reads just the first
// place while set_value writes them all, so the places have to agree before the fit starts.
struct Param {
    std::string name;
    std::vector<int*> at;  // every place that holds this weight
    // Inclusive bounds. fit_round holds each weight within them after every gradient step, and as
    // they are whole numbers the final rounding can't carry a weight past them.
    int lo, hi;
};

EvalWeights weights;   // the trial weights the parameters point into
// Filled once in main and kept through all rounds, so the pull is measured from the same point
// each time and not from the last round's result. It runs parallel to params, index by index.
std::vector<double> origin;  // the starting value of each parameter
std::vector<Param> params;

// The order of the calls matters for rows under --rising: find_rising_groups takes the members of
// a row in the order they were added, so a row must be added from its lowest count up.
void add(const std::string& name, std::vector<int*> at, int lo = -2000, int hi = 2000) {
    params.push_back({name, std::move(at), lo, hi});
}

// Square (rank from the top row of the table as written, file).
int* cell(SquareTable& t, int row, int file) { return &t[row * 8 + file]; }

// A table whose files a..h mirror h..a share one weight per pair.
void add_symmetric_table(const std::string& name, SquareTable& t, int first_row = 0, int last_row = 7) {
    // Files 0 to 3 are paired with 7 down to 4, so a nudge moves both squares at once. A whole
    // table gives 32 parameters; the pawn tables pass rows 1 to 6 and give 24, as a pawn can't
    // stand on the first or last rank.
    for (int r = first_row; r <= last_row; ++r)
        for (int f = 0; f < 4; ++f)
            add(name + "[" + std::to_string(r) + "][" + std::to_string(f) + "]", {cell(t, r, f), cell(t, r, 7 - f)});
}

// One parameter for each square, for tables that may differ between the two wings: 64 for a whole
// table, 48 for rows 1 to 6.
void add_table(const std::string& name, SquareTable& t, int first_row = 0, int last_row = 7) {
    for (int r = first_row; r <= last_row; ++r)
        for (int f = 0; f < 8; ++f)
            add(name + "[" + std::to_string(r) + "][" + std::to_string(f) + "]", {cell(t, r, f)});
}

// Adds the numeric weights of one phase, leaving out those whose term the phase has switched off.
// The switches and passed_factor are not offered to the fit, so they keep the start set's values
// and are written out unchanged.
void add_phase(const std::string& name, PhaseWeights& w) {
    int* fields[] = {&w.weak, &w.weak_on_start_rank, &w.weak_isolated, &w.open_weak, &w.open_isolated,
                     &w.doubled, &w.passed_bonus, &w.passed_supported, &w.rook_seventh, &w.queen_early,
                     &w.uncastled, &w.uncastled_open, &w.shelter_own, &w.shelter_side, &w.shelter_missing,
                     &w.blocked_centre, &w.storm_factor, &w.wing_open_own, &w.wing_open_side};
    // Has to match the pointers above entry for entry. The skips below also go by position in
    // these lists, so a field inserted in the middle moves the ranges they test.
    const char* names[] = {"weak", "weak_on_start_rank", "weak_isolated", "open_weak", "open_isolated",
                           "doubled", "passed_bonus", "passed_supported", "rook_seventh", "queen_early",
                           "uncastled", "uncastled_open", "shelter_own", "shelter_side", "shelter_missing",
                           "blocked_centre", "storm_factor", "wing_open_own", "wing_open_side"};
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
        // A switch that turns a term off in this phase leaves its weights alone.
        if (!w.king_terms && (i >= 10 && i <= 14)) continue;
        // Positions 16 to 18 are storm_factor, wing_open_own and wing_open_side. blocked_centre,
        // at 15, lies between the two skipped ranges and is fitted whatever the switches say.
        if (!w.opposite_wings && i >= 16) continue;
        if (fields[i] == &w.queen_early && w.queen_early == 0) continue;  // 0 turns the term off
        add(name + "." + names[i], {fields[i]});
    }
}

// A middlegame and an endgame row of values by count.
template <int N>
void add_tapered(const std::string& name, int (&t)[2][N], int first = 0, int lo = -2000, int hi = 2000) {
    // The template takes the row length from the array itself, so it can't disagree with the
    // table. Counts below first get no parameter and stay as they are: the passed pawn rows start
    // at 2, leaving entries 0 and 1 alone.
    const char* half[] = {"mg", "eg"};
    for (int h = 0; h < 2; ++h)
        for (int i = first; i < N; ++i)
            add(name + "." + half[h] + "[" + std::to_string(i) + "]", {&t[h][i]}, lo, hi);
}

// A middlegame and an endgame value.
void add_pair(const std::string& name, int (&v)[2]) {
    add(name + ".mg", {&v[MG]});
    add(name + ".eg", {&v[EG]});
}

// Adds the attack terms, with tighter bounds than the default for most rows so that counts seldom
// met in the records can't run off to extreme values.
void activity_params(ActivityWeights& a) {
    // find_rising_groups looks for the mobility rows by the exact text "knight_mobility.mg[" and
    // the like. A row renamed here and not there would drop out of --rising without any message.
    add_tapered("knight_mobility", a.knight_mobility, 0, -150, 150);
    add_tapered("bishop_mobility", a.bishop_mobility, 0, -150, 150);
    add_tapered("rook_mobility", a.rook_mobility, 0, -150, 150);
    add_tapered("queen_mobility", a.queen_mobility, 0, -150, 150);
    // The lower bound of 0 keeps the fit from turning an attack on the king into a gain for the
    // side attacked.
    for (int u = 0; u < KING_ATTACK_UNITS; ++u)
        add("king_attack[" + std::to_string(u) + "]", {&a.king_attack[u]}, 0, 800);
    add("bishop_pair.mg", {&a.bishop_pair[MG]});
    add("bishop_pair.eg", {&a.bishop_pair[EG]});
    add("pawn_threat.mg", {&a.pawn_threat[MG]});
    add("pawn_threat.eg", {&a.pawn_threat[EG]});
    add_tapered("passed_rank", a.passed_rank, 2, -300, 400);
    add_tapered("passed_free", a.passed_free, 2, -300, 400);
    add("passed_own_king", {&a.passed_own_king}, -50, 50);
    add("passed_enemy_king", {&a.passed_enemy_king}, -50, 50);
    add_pair("minor_threat", a.minor_threat);
    add_pair("rook_threat", a.rook_threat);
    add_pair("hanging", a.hanging);
    add_pair("knight_outpost", a.knight_outpost);
    add_pair("bishop_outpost", a.bishop_outpost);
    add_tapered("passed_path", a.passed_path, 2, -300, 400);
    add_tapered("passed_safe", a.passed_safe, 2, -300, 400);
    add_pair("passed_rook_behind", a.passed_rook_behind);
    add_pair("passed_enemy_rook_behind", a.passed_enemy_rook_behind);
    add("passed_unstoppable", {&a.passed_unstoppable}, 0, 900);
    add_tapered("king_zone", a.king_zone, 0, -200, 200);
    add_tapered("safe_check", a.safe_check, 0, -200, 200);
}

// Builds the parameter list for normal chess. It reads the on switches of the activity terms and
// the endgame values to decide what to add, so main has to call taper before it. The pawn's own
// value, o.pawn, is not added and keeps its starting value; the pawn table around it is fitted.
void normal_params() {
    OrthodoxWeights& o = weights.orthodox;
    add("knight", {&o.knight});
    add("bishop", {&o.bishop});
    add("rook", {&o.rook});
    add("queen", {&o.queen});
    add("imbalance", {&o.imbalance});
    add("rook_open", {&o.rook_open});
    add("rook_half_open", {&o.rook_half_open});
    add("castled", {&o.castled});
    add_symmetric_table("pawn", o.pawn_table, 1, 6);
    add_symmetric_table("knight", o.knight_table);
    add_symmetric_table("bishop", o.bishop_table);
    // The king's table gets a weight for every square because castling makes the two wings differ;
    // the endgame king's table below is mirrored.
    add_table("king", o.king_table);
    add_symmetric_table("endgame_king", o.endgame_king_table);
    // A tapered set reads no opening weights.
    if (!o.endgame_values.on) add_phase("opening", o.opening);
    add_phase("middlegame", o.middlegame);
    add_phase("endgame", o.endgame);
    if (o.activity.on) activity_params(o.activity);
    if (o.endgame_values.on) {
        EndgameValues& e = o.endgame_values;
        // The bound of 20 keeps the pawn worth something in the endgame however few positions
        // speak for it.
        add("endgame_values.pawn", {&e.pawn}, 20, 400);
        add("endgame_values.knight", {&e.knight});
        add("endgame_values.bishop", {&e.bishop});
        add("endgame_values.rook", {&e.rook});
        add("endgame_values.queen", {&e.queen});
        add("endgame_values.imbalance", {&e.imbalance});
        add("endgame_values.rook_open", {&e.rook_open});
        add("endgame_values.rook_half_open", {&e.rook_half_open});
        add_symmetric_table("endgame_values.pawn", e.pawn_table, 1, 6);
        add_symmetric_table("endgame_values.knight", e.knight_table);
        add_symmetric_table("endgame_values.bishop", e.bishop_table);
    }
}

void crazyhouse_params() {
    // White's table is copied over Black's before anything is added, since the knight parameters
    // below treat the two as one weight. If they differed, the base scores would be taken with one
    // Black value and the nudged scores with another, and the slopes would be wrong.
    CrazyhouseWeights& z = weights.crazyhouse;
    // Black's knight reads White's table mirrored.
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) z.black_knight[(7 - r) * 8 + f] = z.white_knight[r * 8 + f];
    add_table("pawn", z.pawn, 1, 6);
    // The row is flipped and the file kept: the weight of row 2, file 5 sits at index 21 in
    // White's table and at 5 * 8 + 5 = 45 in Black's.
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f)
            add("knight[" + std::to_string(r) + "][" + std::to_string(f) + "]",
                {&z.white_knight[r * 8 + f], &z.black_knight[(7 - r) * 8 + f]});
    add_table("bishop", z.bishop);
    add_table("rook", z.rook);
    add_table("queen", z.queen);
    add_table("king", z.king);
    const char* kinds[] = {"pawn", "knight", "bishop", "rook", "queen"};
    // Starts at 1, so the pawn's value on the board stays fixed. Its value in hand, in the next
    // line, is fitted.
    for (int k = 1; k < HAND_KINDS; ++k) add(std::string("material.") + kinds[k], {&z.material[k]}, 0, 2000);
    for (int k = 0; k < HAND_KINDS; ++k) add(std::string("hand.") + kinds[k], {&z.hand[k]}, 0, 2000);
    add("uncastled", {&z.uncastled});
    add("blocked_centre", {&z.blocked_centre});
    // The tropism rows have the bishop before the knight, the other way round from the material
    // and hand arrays above, so the two lists of names can't be shared.
    const char* tkinds[] = {"pawn", "bishop", "knight", "rook", "queen"};
    // Distances 1 to 7 are fitted; write_weights puts NO_DISTANCE in the columns on either side of
    // them.
    for (int k = 0; k < 5; ++k)
        for (int d = 1; d <= 7; ++d)
            add(std::string("tropism.") + tkinds[k] + "[" + std::to_string(d) + "]", {&z.tropism[k][d]}, 0, 255);
    for (int h = 0; h < 15; ++h)
        for (int n = 0; n < 9; ++n)
            add("king_attack[" + std::to_string(h) + "][" + std::to_string(n) + "]", {&z.king_attack[h][n]});
    // The drop threats' units, where the set has them (their scale and
    // limit stay).
    DropThreatWeights& d = z.drop_threats;
    if (d.scale != 0) {
        for (int k = 0; k < HAND_KINDS; ++k) add(std::string("drop_threats.check.") + kinds[k], {&d.check[k]}, 0, 60);
        add("drop_threats.hole", {&d.hole}, 0, 60);
        add("drop_threats.attacked_hole", {&d.attacked_hole}, 0, 60);
        add("drop_threats.shield", {&d.shield}, 0, 60);
    }
}

// For a weight held in several places the first speaks for all, which holds as long as changes go
// through set_value.
int value_of(const Param& p) { return *p.at[0]; }
void set_value(const Param& p, int v) {
    for (int* a : p.at) *a = v;
}

// Each position is set up from its record once and kept: scoring it again
// under other weights reads the kept board.
struct Sample {
    // A full copy of the board, because the engine's one game position is overwritten by the next
    // record read.
    Position board;
    // From White's side (1, 0.5 or 0), so the score set against it has to be from White's side
    // too.
    double result;
    int phase;
};
std::vector<Sample> positions;

// The score is taken under the weights last passed to set_trial_weights. After a change to weights
// that call has to come before the next scoring, as in true_scores and fit_round.
int score_of(Sample& p) { return trial_score(p.board, p.phase); }

// How steeply a score turns into an expected result. With K = 1 a score of 0 gives 0.5 and a score
// of 400 gives 1 / (1 + 0.1), about 0.91. fit_k sets it once, before the first round.
double K = 1.0;
double sigmoid(double score) { return 1.0 / (1.0 + std::pow(10.0, -K * score / 400.0)); }

// The mean squared error over the positions listed in which. The scores are indexed by position
// and not by place in that list, so one vector of scores serves both the fitted and the held-out
// part.
double loss_of(const std::vector<double>& scores, const std::vector<int>& which) {
    double sum = 0;
    for (int i : which) {
        const double d = positions[i].result - sigmoid(scores[i]);
        sum += d * d;
    }
    return sum / static_cast<double>(which.size());
}

// Scores every position, held-out ones included, with the evaluation itself and not the linear
// model, so the losses reported from it include whatever the linear model misses.
std::vector<double> true_scores() {
    set_trial_weights(weights);
    std::vector<double> s(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) s[i] = score_of(positions[i]);
    return s;
}

// Tries K from 0.2 to 3 in steps of 0.02 and keeps the one with the least loss. The trial value
// goes into the global because sigmoid reads it there, so the last line has to put the best one
// back. On a tie the smaller K stays.
void fit_k(const std::vector<double>& scores, const std::vector<int>& which) {
    double best = K, best_loss = 1e9;
    for (double k = 0.2; k <= 3.0; k += 0.02) {
        K = k;
        const double l = loss_of(scores, which);
        if (l < best_loss) best_loss = l, best = k;
    }
    K = best;
}

// Groups of parameters, in order, whose values must not fall (--rising).
std::vector<std::vector<int>> rising_groups;

// Collects, for each row of counts, the indices of its parameters. As these are positions in
// params, it has to run after main has removed the weights that are not to be fitted. If --only or
// --skip leaves just part of a row, the part left is kept rising by itself.
void find_rising_groups() {
    const char* rows[] = {"knight_mobility.mg[", "knight_mobility.eg[", "bishop_mobility.mg[", "bishop_mobility.eg[",
                          "rook_mobility.mg[",   "rook_mobility.eg[",   "queen_mobility.mg[",  "queen_mobility.eg[",
                          "king_attack["};
    for (const char* row : rows) {
        std::vector<int> group;
        for (int p = 0; p < static_cast<int>(params.size()); ++p)
            if (params[p].name.compare(0, std::strlen(row), row) == 0) group.push_back(p);
        // A row with a single weight left can't fall, so it needs no group.
        if (group.size() > 1) rising_groups.push_back(group);
    }
}

// The nearest values that do not fall, in least squares: runs of
// neighbours that fall are pooled at their mean.
void make_rising(std::vector<double>& v) {
    // Works on blocks of neighbours, each held as a sum and a count. For 1, 5, 3, 4 the 3 joins
    // the 5 as a block of sum 8 and count 2; the 4 equals that block's mean and stays apart, and
    // the result is 1, 4, 4, 4.
    std::vector<double> sum;
    std::vector<int> count;
    for (double y : v) {
        sum.push_back(y);
        count.push_back(1);
        // Compares the means of the last two blocks, multiplied out to avoid dividing; the counts
        // are positive, so the order is kept. It has to loop because a merged block can fall below
        // the one before it: in 5, 6, 1 the last two pool to 3.5, which is below 5, so all three
        // end at 4.
        while (sum.size() > 1 && sum[sum.size() - 2] * count.back() > sum.back() * count[count.size() - 2]) {
            sum[sum.size() - 2] += sum.back();
            count[count.size() - 2] += count.back();
            sum.pop_back();
            count.pop_back();
        }
    }
    // Spreads each block's mean back over its members. The counts add up to the length of v, so
    // every element is written once.
    size_t i = 0;
    for (size_t b = 0; b < sum.size(); ++b)
        for (int k = 0; k < count[b]; ++k) v[i++] = sum[b] / count[b];
}

// One slope of the linear model: how much a position's score changes for one point of the weight.
// The entries are kept per position and leave out the zeros, since a position is touched by few of
// the weights.
struct Entry {
    int param;
    float coef;
};

double elapsed(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One round: linearise at the current weights, fit, round into weights.
void fit_round(const std::vector<int>& train, int iterations, double pull) {
    const auto start = std::chrono::steady_clock::now();
    const int n = static_cast<int>(positions.size());
    const int np = static_cast<int>(params.size());
    const std::vector<double> base = true_scores();
    // Indexed by position like base, so the lists of the held-out positions stay empty.
    std::vector<std::vector<Entry>> coefs(n);
    // Scores are whole numbers, so a step of 4 gives slopes in quarters where a step of 1 could
    // give just whole ones. A score going from 37 to 43 gives a slope of 1.5.
    constexpr int STEP = 4;
    for (int p = 0; p < np; ++p) {
        const int v = value_of(params[p]);
        // Steps down where a step up would pass the upper bound: a weight of 798 with a bound of
        // 800 is tried at 794. The slope is divided by the signed step, so its sign comes out
        // right either way.
        const int step = v + STEP <= params[p].hi ? STEP : -STEP;
        set_value(params[p], v + step);
        set_trial_weights(weights);
        for (int i : train) {
            const int s = score_of(positions[i]);
            // base holds whole numbers in doubles, so the comparison is exact, and a weight the
            // position doesn't react to costs neither memory nor time in the fit.
            if (s != base[i]) coefs[i].push_back({p, static_cast<float>((s - base[i]) / step)});
        }
        // Put back before the next weight is nudged, so that each slope is measured alone and from
        // the same point.
        set_value(params[p], v);
    }
    // The last nudge is still in the trial weights at this point, although weights itself has been
    // restored.
    set_trial_weights(weights);
    long entries = 0;
    for (const auto& c : coefs) entries += static_cast<long>(c.size());
    std::fprintf(stderr, "linearised %d params over %zu positions: %ld entries, %.0f s\n", np, train.size(),
                 entries, elapsed(start));

    // Adam over the linear model; x is the change from the current weights.
    std::vector<double> x(np, 0.0), m(np, 0.0), v2(np, 0.0), grad(np);
    // The values this round starts from. After the first round they differ from origin, and both
    // are needed below.
    std::vector<double> start_value(np);
    for (int p = 0; p < np; ++p) start_value[p] = value_of(params[p]);
    // Adam's usual decay rates. The first step moves a weight by about half a point whatever the
    // size of its gradient, because the corrected mean divided by the corrected root is then 1 or
    // -1.
    const double rate = 0.5, b1 = 0.9, b2 = 0.999;
    const double ln10 = std::log(10.0);
    for (int it = 1; it <= iterations; ++it) {
        // Every step uses all the fitted positions, so the gradient starts again from zero and a
        // run has no randomness of its own.
        std::fill(grad.begin(), grad.end(), 0.0);
        double loss = 0;
        for (int i : train) {
            double s = base[i];
            // The linear model in place of the evaluation: with a base of 37 and a slope of 1.5, a
            // weight moved by 10 gives 52.
            for (const Entry& e : coefs[i]) s += e.coef * x[e.param];
            const double q = sigmoid(s);
            const double d = q - positions[i].result;
            loss += d * d;
            // d/ds of (q - r)^2 = 2 (q - r) q (1 - q) K ln10 / 400
            const double g = 2.0 * d * q * (1.0 - q) * K * ln10 / 400.0;
            for (const Entry& e : coefs[i]) grad[e.param] += g * e.coef;
        }
        const double count = static_cast<double>(train.size());
        for (int p = 0; p < np; ++p) {
            // The whole distance from the origin, earlier rounds included: with an origin of 100,
            // a round starting at 110 and x at 3, the pull acts on 13. The next line adds the
            // derivative of pull * total^2.
            const double total = start_value[p] + x[p] - origin[p];
            const double g = grad[p] / count + 2.0 * pull * total;
            m[p] = b1 * m[p] + (1 - b1) * g;
            v2[p] = b2 * v2[p] + (1 - b2) * g * g;
            // Makes up for the averages starting at zero. At step 1, m is 0.1 * g and is divided
            // by 0.1. The steps count from 1 because step 0 would divide by zero.
            const double mh = m[p] / (1 - std::pow(b1, it));
            const double vh = v2[p] / (1 - std::pow(b2, it));
            x[p] -= rate * mh / (std::sqrt(vh) + 1e-12);
            // The bounds are on the weight but x is a change, so they are shifted: a weight
            // starting at 140 with bounds -150 and 150 may change by -290 to 10.
            const double lo = params[p].lo - start_value[p], hi = params[p].hi - start_value[p];
            if (x[p] < lo) x[p] = lo;
            if (x[p] > hi) x[p] = hi;
        }
        // Runs after all weights have been stepped and bounded. The members of a group share the
        // same bounds, so the pooled means stay inside them. Rising is asked of the weights and
        // not of the changes, hence the start value is added and then taken off again.
        for (const std::vector<int>& group : rising_groups) {
            std::vector<double> v;
            for (int p : group) v.push_back(start_value[p] + x[p]);
            make_rising(v);
            for (size_t k = 0; k < group.size(); ++k) x[group[k]] = v[k] - start_value[group[k]];
        }
        // The loss shown is that of the weights before this step's update, and it leaves out the
        // pull.
        if (it % 250 == 0 || it == 1)
            std::fprintf(stderr, "  step %d: linear loss %.6f\n", it, loss / count);
    }
    // The evaluation takes whole numbers, so the result is rounded. The rounding is one reason why
    // main scores the positions again and doesn't report the linear loss.
    for (int p = 0; p < np; ++p) set_value(params[p], static_cast<int>(std::lround(start_value[p] + x[p])));
}

void write_int_row(FILE* f, const int* v, int n, const char* indent) {
    std::fputs(indent, f);
    // The last number gets a comma too, so rows can follow one another inside one initialiser.
    for (int i = 0; i < n; ++i) std::fprintf(f, "%d%s", v[i], i + 1 < n ? ", " : ",");
    std::fputc('\n', f);
}

void write_table(FILE* f, const char* comment, const SquareTable& t) {
    std::fprintf(f, "        {   // %s\n", comment);
    for (int r = 0; r < 8; ++r) write_int_row(f, &t[r * 8], 8, "            ");
    std::fputs("        },\n", f);
}

// Writes the phase as a braced list without field names, so the order here has to be the order in
// which PhaseWeights declares its members. Two numbers swapped would still compile and give the
// wrong weights. The same holds for the other writers below.
void write_phase(FILE* f, const char* comment, const PhaseWeights& w) {
    std::fprintf(f, "        // %s\n", comment);
    std::fprintf(f, "        {%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d,\n", w.weak, w.weak_on_start_rank,
                 w.weak_isolated, w.open_weak, w.open_isolated, w.doubled, w.passed_factor, w.passed_bonus,
                 w.passed_supported, w.rook_seventh, w.queen_early);
    std::fprintf(f, "         %s, %d, %d, %d, %d, %d, %d,\n", w.king_terms ? "true" : "false", w.uncastled,
                 w.uncastled_open, w.shelter_own, w.shelter_side, w.shelter_missing, w.blocked_centre);
    std::fprintf(f, "         %s, %d, %d, %d,\n", w.opposite_wings ? "true" : "false", w.storm_factor,
                 w.wing_open_own, w.wing_open_side);
    std::fprintf(f, "         %s, %s},\n", w.imbalance ? "true" : "false", w.endgame ? "true" : "false");
}

template <int N>
void write_tapered(FILE* f, const char* comment, const int (&t)[2][N]) {
    std::fprintf(f, "            {   // %s, middlegame and endgame\n", comment);
    for (int h = 0; h < 2; ++h) {
        std::fputs("                {", f);
        for (int i = 0; i < N; ++i) std::fprintf(f, "%d%s", t[h][i], i + 1 < N ? ", " : "},\n");
    }
    std::fputs("            },\n", f);
}

// Goes by the order of the struct and not by that of activity_params, and writes the fields
// whether or not they were fitted.
void write_activity(FILE* f, const ActivityWeights& a) {
    std::fprintf(f, "        {   // attack terms\n            %s,\n", a.on ? "true" : "false");
    write_tapered(f, "knight mobility", a.knight_mobility);
    write_tapered(f, "bishop mobility", a.bishop_mobility);
    write_tapered(f, "rook mobility", a.rook_mobility);
    write_tapered(f, "queen mobility", a.queen_mobility);
    std::fputs("            {   // king attack by units\n", f);
    // Twelve values to a line; the inner loop also stops at the end of the table, so the last line
    // may be shorter.
    for (int u = 0; u < KING_ATTACK_UNITS; u += 12) {
        std::fputs("                ", f);
        for (int i = u; i < u + 12 && i < KING_ATTACK_UNITS; ++i)
            std::fprintf(f, "%d,%s", a.king_attack[i], i + 1 < u + 12 && i + 1 < KING_ATTACK_UNITS ? " " : "\n");
    }
    std::fputs("            },\n", f);
    std::fprintf(f, "            {%d, %d},  // bishop pair\n", a.bishop_pair[MG], a.bishop_pair[EG]);
    std::fprintf(f, "            {%d, %d},  // piece attacked by a pawn\n", a.pawn_threat[MG], a.pawn_threat[EG]);
    write_tapered(f, "passed pawn by rank", a.passed_rank);
    write_tapered(f, "passed pawn with the square ahead empty", a.passed_free);
    std::fprintf(f, "            %d, %d,  // endgame: own and enemy king's distance to a passed pawn\n",
                 a.passed_own_king, a.passed_enemy_king);
    std::fprintf(f, "            {%d, %d},  // rook or queen attacked by a minor piece\n", a.minor_threat[MG],
                 a.minor_threat[EG]);
    std::fprintf(f, "            {%d, %d},  // queen attacked by a rook\n", a.rook_threat[MG], a.rook_threat[EG]);
    std::fprintf(f, "            {%d, %d},  // piece attacked and not defended\n", a.hanging[MG], a.hanging[EG]);
    std::fprintf(f, "            {%d, %d},  // knight on an outpost\n", a.knight_outpost[MG], a.knight_outpost[EG]);
    std::fprintf(f, "            {%d, %d},  // bishop on an outpost\n", a.bishop_outpost[MG], a.bishop_outpost[EG]);
    write_tapered(f, "passed pawn with a free path", a.passed_path);
    write_tapered(f, "passed pawn with a path no enemy man attacks", a.passed_safe);
    std::fprintf(f, "            {%d, %d},  // own rook behind a passed pawn\n", a.passed_rook_behind[MG],
                 a.passed_rook_behind[EG]);
    std::fprintf(f, "            {%d, %d},  // enemy rook behind a passed pawn\n", a.passed_enemy_rook_behind[MG],
                 a.passed_enemy_rook_behind[EG]);
    std::fprintf(f, "            %d,  // pawn ending: passed pawn the king cannot catch\n", a.passed_unstoppable);
    write_tapered(f, "king zone attacked per square: knight, bishop, rook, queen", a.king_zone);
    write_tapered(f, "safe checks: knight, bishop, rook, queen", a.safe_check);
    std::fputs("        },\n", f);
}

void write_endgame_values(FILE* f, const EndgameValues& e) {
    // A set without endgame values gets an empty initialiser, which leaves the members at their
    // defaults instead of listing numbers that nothing reads.
    if (!e.on) {
        std::fputs("        {},  // no endgame values: the phase chosen at the root\n", f);
        return;
    }
    std::fputs("        {   // endgame values, blended with the above by the material at the node\n            true,\n", f);
    std::fprintf(f, "            %d, %d, %d, %d, %d,  // pawn knight bishop rook queen\n", e.pawn, e.knight,
                 e.bishop, e.rook, e.queen);
    std::fprintf(f, "            %d,  // imbalance\n            %d, %d,  // rook on an open file\n", e.imbalance,
                 e.rook_open, e.rook_half_open);
    const SquareTable* tables[] = {&e.pawn_table, &e.knight_table, &e.bishop_table};
    const char* names[] = {"pawn", "knight", "bishop"};
    for (int t = 0; t < 3; ++t) {
        std::fprintf(f, "            {   // %s\n", names[t]);
        for (int r = 0; r < 8; ++r) write_int_row(f, &(*tables[t])[r * 8], 8, "                ");
        std::fputs("            },\n", f);
    }
    std::fputs("        },\n", f);
}

// Writes both variants' weights as a C++ header. The file is replaced as a whole, so w has to hold
// the variant that was not fitted as well.
void write_weights(const char* path, const EvalWeights& w) {
    FILE* f = std::fopen(path, "w");
    if (!f) {
        std::perror(path);
        // Ends the program, but main has printed the changed weights by then, so the outcome of a
        // long fit can still be read from the output.
        std::exit(1);
    }
    const OrthodoxWeights& o = w.orthodox;
    const CrazyhouseWeights& z = w.crazyhouse;
    std::fputs("// The tuned weights, written by tools/tuning/tune (tools/tuning/README.md):\n"
               "// the classic set's terms fitted to the results of the engine's own games.\n"
               "#pragma once\n\n#include \"eval/weights_classic.h\"\n\n"
               "inline constexpr EvalWeights TUNED_WEIGHTS = {\n    // ---- Normal chess ----\n    {\n", f);
    std::fprintf(f, "        %d, %d, %d, %d, %d,  // pawn knight bishop rook queen\n", o.pawn, o.knight, o.bishop,
                 o.rook, o.queen);
    std::fprintf(f, "        %d,  // imbalance\n        %d, %d,  // rook on an open file\n        %d,  // castled\n",
                 o.imbalance, o.rook_open, o.rook_half_open, o.castled);
    write_table(f, "pawn", o.pawn_table);
    write_table(f, "knight", o.knight_table);
    write_table(f, "bishop", o.bishop_table);
    write_table(f, "king, opening and middlegame", o.king_table);
    write_table(f, "king, endgame", o.endgame_king_table);
    write_phase(f, "opening", o.opening);
    write_phase(f, "middlegame", o.middlegame);
    write_phase(f, "endgame", o.endgame);
    write_activity(f, o.activity);
    write_endgame_values(f, o.endgame_values);
    std::fputs("    },\n    // ---- Crazyhouse ----\n    {\n", f);
    write_table(f, "pawn", z.pawn);
    write_table(f, "White's knight", z.white_knight);
    write_table(f, "Black's knight, as Black reads it on White's board", z.black_knight);
    write_table(f, "bishop", z.bishop);
    write_table(f, "rook", z.rook);
    write_table(f, "queen", z.queen);
    write_table(f, "king", z.king);
    std::fprintf(f, "        {%d, %d, %d, %d, %d},  // on the board\n", z.material[0], z.material[1], z.material[2],
                 z.material[3], z.material[4]);
    std::fprintf(f, "        {%d, %d, %d, %d, %d},  // in hand\n", z.hand[0], z.hand[1], z.hand[2], z.hand[3],
                 z.hand[4]);
    std::fprintf(f, "        %d,  // uncastled\n        %d,  // blocked centre\n", z.uncastled, z.blocked_centre);
    std::fputs("        {   // tropism: pawn, bishop, knight, rook, queen by distance\n", f);
    for (int k = 0; k < 5; ++k) {
        // The outer columns are written by the constant's name and not as numbers, and the seven
        // fitted distances go between them.
        std::fputs("            {NO_DISTANCE, ", f);
        for (int d = 1; d <= 7; ++d) std::fprintf(f, "%d, ", z.tropism[k][d]);
        std::fputs("NO_DISTANCE},\n", f);
    }
    std::fputs("        },\n        {   // king attack by the opponent's hand in hundreds\n", f);
    for (int h = 0; h < 15; ++h) {
        std::fputs("            {", f);
        for (int n = 0; n < 9; ++n) std::fprintf(f, "%d%s", z.king_attack[h][n], n < 8 ? ", " : "},\n");
    }
    const DropThreatWeights& d = z.drop_threats;
    std::fprintf(f,
                 "        },\n        {{%d, %d, %d, %d, %d}, %d, %d, %d, %d, %d},  // drop threats: checks by kind, "
                 "hole, attacked hole, shield, scale, limit\n    },\n};\n",
                 d.check[0], d.check[1], d.check[2], d.check[3], d.check[4], d.hole, d.attacked_hole, d.shield,
                 d.scale, d.limit);
    std::fclose(f);
}

// Empty items are dropped, so "a,,b" gives a and b. This matters for --skip: an empty prefix
// matches every name, and a trailing comma would otherwise remove all the weights.
std::vector<std::string> split_list(const std::string& list) {
    std::vector<std::string> items;
    for (size_t from = 0, to; from < list.size(); from = to + 1) {
        to = list.find(',', from);
        if (to == std::string::npos) to = list.size();
        if (to > from) items.push_back(list.substr(from, to - from));
    }
    return items;
}

// A plain prefix test, so a short prefix reaches far: "knight" takes in the knight's value, its
// table, knight_mobility and knight_outpost, but not endgame_values.knight.
bool named_by(const std::string& name, const std::vector<std::string>& prefixes) {
    for (const std::string& prefix : prefixes)
        if (name.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Position& pos = game_position();
    if (argc < 3) {
        std::fputs("Usage: tune normal|crazyhouse [--start classic|tuned] [--rounds R] [--iterations N] "
                   "[--pull L] [--only PREFIXES] [--skip PREFIXES] [--rising] [--taper] [--write PATH] FILE...\n", stderr);
        return 2;
    }
    // Any other word selects crazyhouse.
    const bool normal = std::strcmp(argv[1], "normal") == 0;
    WeightSet start_set = WeightSet::Tuned;
    int rounds = 2, iterations = 1500;
    double pull = 2e-7;
    const char* write_path = nullptr;
    std::string only, skip;
    bool rising = false, tapering = false;
    std::vector<const char*> files;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--start") && i + 1 < argc) {
            start_set = std::strcmp(argv[++i], "classic") == 0 ? WeightSet::Classic : WeightSet::Tuned;
        } else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--iterations") && i + 1 < argc) {
            iterations = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--pull") && i + 1 < argc) {
            pull = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            only = argv[++i];
        } else if (!std::strcmp(argv[i], "--rising")) {
            rising = true;
        } else if (!std::strcmp(argv[i], "--taper")) {
            tapering = true;
        } else if (!std::strcmp(argv[i], "--skip") && i + 1 < argc) {
            skip = argv[++i];
        } else if (!std::strcmp(argv[i], "--write") && i + 1 < argc) {
            write_path = argv[++i];
        } else {
            // An option given last without its value ends up here as well and is then taken for a
            // file name.
            files.push_back(argv[i]);
        }
    }

    // Keeps a second descriptor to the real output while the engine's start-up text goes to
    // /dev/null. The tool's own results are printed to it once it is back in place.
    const int saved_stdout = dup(1);
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    set_configuration_defaults();
    init_zobrist(pos);
    build_tropism_tables();
    // records::set_up_line relies on the hand values being at their defaults when it puts pieces
    // in hand.
    for (int p = 0; p < PIECE_CODES; ++p) hand_value[p] = hand_value_default[p];
    // Flushed while the output still leads to /dev/null; text left in the buffer would otherwise
    // appear among the results.
    std::fflush(stdout);
    dup2(saved_stdout, 1);

    weights = weights_of(start_set);
    // Has to come before normal_params, which looks at the switch this turns on to choose between
    // the opening weights and the endgame values.
    if (normal && tapering && !weights.orthodox.endgame_values.on) taper(weights.orthodox);
    if (normal) normal_params();
    else crazyhouse_params();
    // Fitted: the weights named by a prefix of --only (all without it), less
    // those named by a prefix of --skip.
    const std::vector<std::string> only_prefixes = split_list(only), skip_prefixes = split_list(skip);
    // Done before the rising groups and origin are built, because both refer to weights by their
    // index in params and a later removal would shift it.
    std::erase_if(params, [&](const Param& p) {
        return (!only_prefixes.empty() && !named_by(p.name, only_prefixes)) || named_by(p.name, skip_prefixes);
    });
    if (rising) find_rising_groups();

    // Positions, each set up once to find its phase.
    for (const char* file : files) {
        FILE* f = std::fopen(file, "r");
        if (!f) {
            std::perror(file);
            return 1;
        }
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, normal ? "normal " : "crazyhouse ", normal ? 7 : 11) != 0) continue;
            const double r = records::set_up_line(line);
            if (r < 0) continue;
            // Copies the board just set up along with its phase, which is found here once and
            // stays the same for every trial of the weights.
            positions.push_back({pos, r, compute_game_phase(pos)});
        }
        std::fclose(f);
    }
    std::vector<int> train, held;
    // The fixed seed makes the split repeatable: the same files in the same order give the same
    // held-out tenth, so runs with different options can be compared.
    std::mt19937 gen(12345);
    for (int i = 0; i < static_cast<int>(positions.size()); ++i) (gen() % 10 == 0 ? held : train).push_back(i);
    std::fprintf(stderr, "%zu positions (%zu fitted, %zu held out), %zu params\n", positions.size(), train.size(),
                 held.size(), params.size());

    for (const Param& p : params) origin.push_back(value_of(p));
    std::vector<double> s = true_scores();
    // K is fitted to the starting weights and then left alone, so the losses before and after
    // differ by the weights and not by the scale. The held-out positions have no say in it.
    fit_k(s, train);
    const double train_before = loss_of(s, train), held_before = loss_of(s, held);
    std::fprintf(stderr, "K %.2f; loss before: fitted %.6f, held out %.6f\n", K, train_before, held_before);
    // A slope holds near the weights it was measured at, so each further round measures them
    // afresh. With --rounds 0 the tool just reports the losses of the starting weights.
    for (int r = 0; r < rounds; ++r) {
        fit_round(train, iterations, pull);
        s = true_scores();
        std::fprintf(stderr, "round %d: loss fitted %.6f, held out %.6f\n", r + 1, loss_of(s, train),
                     loss_of(s, held));
    }
    for (size_t p = 0; p < params.size(); ++p)
        if (value_of(params[p]) != origin[p])
            std::printf("%-32s %6.0f -> %6d\n", params[p].name.c_str(), origin[p], value_of(params[p]));
    std::printf("K %.2f; loss fitted %.6f -> %.6f, held out %.6f -> %.6f\n", K, train_before, loss_of(s, train),
                held_before, loss_of(s, held));
    if (write_path) {
        // Starts from the tuned set even with --start classic, so the other variant keeps its
        // tuned weights. In this variant's half, weights left out by --only or --skip come from
        // the start set.
        EvalWeights out = weights_of(WeightSet::Tuned);
        if (normal) out.orthodox = weights.orthodox;
        else out.crazyhouse = weights.crazyhouse;
        write_weights(write_path, out);
        std::printf("wrote %s\n", write_path);
    }
    return 0;
}
