// The playing style: one record of the switches and values the search, the
// evaluation, the proof search and the time manager read where the two
// styles differ. `classic` is the engine as first built and stays exactly
// that; `strong` is the engine's best play. Every place that tests a field
// keeps the classic behaviour on its classic value, so the two styles share
// one search.
#pragma once

#include "eval/suicide.h"
#include "eval/weights.h"

enum class StyleName : int { Classic = 0, Strong = 1 };

// What the alpha-beta search, the capture search and the ordering change.
// Each field's initial value is the classic one; strong_search() below sets
// the strong values.
struct SearchStyle {
    // Late quiet moves are searched shallower first, and again at full
    // depth when they beat alpha.
    bool late_move_reductions = false;
    // Captures are ordered by a static exchange evaluation (losing ones
    // after the killers), and the capture search skips losing captures.
    bool exchange_ordering = false;
    // History kept per piece and target square with bonus and malus, and
    // a counter move for the opponent's previous move.
    bool history_ordering = false;
    // The null move reduces by 3 plus a sixth of the depth, is tried only
    // at or above beta, also in endgames (a reduced search without the
    // null move confirms its cutoff there, where zugzwang threatens).
    bool adaptive_null_move = false;
    // Near the leaves, a static score far above beta answers for the node
    // (margin per ply of depth, 0: off), and late quiet moves are skipped
    // at nodes this shallow or shallower (0: never).
    int static_futility_margin = 0;
    int static_futility_depth = 0;
    int move_count_pruning_depth = 0;
    // A node this deep or deeper with no move from the table is searched a
    // ply shallower (0: off): its ordering is poor, and the table move a
    // shallower search leaves orders the next visit.
    int no_table_move_reduction_depth = 0;
    // Normal chess: a node whose static score is no better than two plies
    // before ("not improving") is cut by static futility a ply's margin
    // sooner and searches half as many quiet moves before the rest are
    // skipped.
    bool improving_margins = false;
};

// How the engine spends its clock.
struct TimeStyle {
    // Under a fixed time per move every iteration may start while time
    // remains, and this share (per mille) of the move time stays as reserve
    // (0: the classic tenth, at least 0.1 s and at most 1 s).
    int fixed_reserve_permille = 0;
    // On a game clock: a target time per move, a longer stop when the best
    // move fails low at the root, a shorter one when it stays the same.
    bool managed_clock = false;
    // An iteration cut short by the clock still gives its move when that
    // move beat the one the previous iteration chose.
    bool keep_better_aborted_move = false;
    // A managed clock with no moves to go aims at what the clock holds over
    // this many moves to come in crazyhouse (30 in the other variants): its
    // games are decided in the early middlegame, by move 10 to 15.
    int crazyhouse_moves_to_come = 30;
    // The same in suicide and losers: most of their moves are forced or
    // proven and played at once.
    int losing_game_moves_to_come = 30;
};

constexpr SearchStyle strong_search() {
    SearchStyle s;
    s.late_move_reductions = true;
    s.exchange_ordering = true;
    s.history_ordering = true;
    s.adaptive_null_move = true;
    s.static_futility_margin = 90;
    s.static_futility_depth = 6;
    s.move_count_pruning_depth = 5;
    s.no_table_move_reduction_depth = 4;
    s.improving_margins = true;
    return s;
}

constexpr TimeStyle strong_time() {
    TimeStyle t;
    t.fixed_reserve_permille = 30;
    t.managed_clock = true;
    t.keep_better_aborted_move = true;
    t.crazyhouse_moves_to_come = 15;
    // At 1 min + 1 s with thirty the engine ended its giveaway and losers
    // games with a quarter to three quarters of its clock unspent; twenty
    // measured at 10 s + 0.1 s against thirty
    // (doc/matches/strong-suicide-losers.md).
    t.losing_game_moves_to_come = 20;
    return t;
}

// Suicide (giveaway) and losers: how the proof search and the alpha-beta
// search choose the engine's move.
struct LosingGameStyle {
    // The proof search is the table-driven depth-first one, kept between
    // moves, instead of the tree rebuilt in an arena.
    bool table_proof_search = false;
    // Its table's size in megabytes unless the command line gives one.
    int proof_table_megabytes = 0;
    // Percent of a move's time budget the proof search gets when it chooses
    // the engine's move; the alpha-beta search has the rest when nothing is
    // proven.
    int proof_time_percent = 100;
    // The same share in losers (0: as in suicide), of the time or of a node
    // limit.
    int losers_proof_time_percent = 0;
    // Nodes the table proof search may spend on a move searched without a
    // clock that still ends by itself (a depth or a mate bounds it; with a
    // node limit, the proof share of those nodes): no stop will come to
    // end a proof that cannot be settled. 0: no bound.
    long long untimed_proof_nodes = 0;
    // Losers: a side that is checkmated has lost, as xboard referees the
    // game, instead of having won.
    bool losers_mate_loses = false;
    // The alpha-beta search scores leaves with the losing-game evaluation
    // and searches losers as suicide: legal captures oblige, no null move
    // or futility.
    bool losing_game_search = false;
    // That evaluation: the weight of each piece a side has left to lose
    // (counted against it), and of the difference in the two sides' choices
    // of move (0: left out).
    int piece_weight = 100;
    int mobility_weight = 0;
    // Plies of compulsory captures searched at the alpha-beta search's
    // leaves before the evaluation scores a side free to move quietly (0:
    // leaves are scored as they stand).
    int capture_search_plies = 0;
    // Unproven positions: the alpha-beta search chooses among this many of
    // the moves not proven to lose, those whose win the proof search sees
    // nearest first (0: all of them; 1: that move is played at once).
    int alpha_beta_candidates = 0;
    // The alpha-beta search reduces late quiet moves and orders quiet moves
    // by piece history and counter move, as in the other variants (captures
    // by victim and attacker alone: exchanges mean nothing here).
    bool late_move_reductions = false;
    // Late quiet moves are skipped at nodes this shallow or shallower
    // (0: never), as in the other variants.
    int move_count_pruning_depth = 0;
    // The evaluation's fitted form: weights of its terms in suicide and in
    // losers (eval/suicide.h), read instead of the two weights above.
    bool fitted_evaluation = false;
    LosingGameWeights suicide_weights{};
    LosingGameWeights losers_weights{};
};

constexpr LosingGameStyle strong_losing_game() {
    LosingGameStyle l;
    l.table_proof_search = true;
    l.proof_table_megabytes = 128;
    // Unproven positions: half the budget to the proof search, the rest to
    // the alpha-beta search over every move not proven to lose, scoring
    // the choices of move alone and searching compulsory captures six
    // plies past its leaves. Measured at 10 s + 0.1 s in giveaway against
    // the proof search's likeliest move with the whole budget: 50 % in 20
    // games against it, 35 % against Fairy-Stockfish in 30 games where
    // the likeliest move scored 23 % (doc/matches/strong-suicide-losers.md).
    l.proof_time_percent = 50;
    // Losers: 30 % to the proof search, the rest to the alpha-beta search,
    // which in losers reaches only 7-10 plies at 1 min + 1 s. Measured at
    // 10 s + 0.1 s against 50 % (doc/matches/strong-suicide-losers.md).
    l.losers_proof_time_percent = 30;
    // Under a second of proving.
    l.untimed_proof_nodes = 1LL << 18;
    l.losers_mate_loses = true;
    l.losing_game_search = true;
    l.piece_weight = 0;
    l.mobility_weight = 10;
    l.capture_search_plies = 6;
    l.alpha_beta_candidates = 0;
    l.late_move_reductions = true;
    // Fitted to the results of 942 giveaway and 558 losers games of the
    // engine's styles against each other and against Fairy-Stockfish
    // (tools/tuning/losing_fit.cpp, times 221). Giveaway: one set for the
    // whole game (a set for the full and one for the empty board lost
    // against it); each piece left counts against its side but the
    // knight. Losers: the two sets, where the choices of move count only
    // late and the knights and an early queen for their side. Measured at
    // 10 s + 0.1 s against the choices of move alone
    // (doc/matches/strong-suicide-losers.md).
    l.fitted_evaluation = true;
    //                        mobility  P    N    B     R    Q    K  pawn ranks  tempo
    l.suicide_weights.full = {10, {-61, 18, -51, -33, -58, -33}, 11, 61};
    l.suicide_weights.empty = l.suicide_weights.full;
    l.losers_weights.full = {-4, {16, 72, -21, -161, 48, 0}, 29, 34};
    l.losers_weights.empty = {25, {-15, 47, -17, 66, -64, 0}, -3, 100};
    return l;
}

// Bughouse: how the engine sits out its moves.
struct PartnerStyle {
    // A piece that comes into the engine's hand while it sits on a decision
    // of its own ends the sit: the engine searches again with it, and sits
    // on only when it still must.
    bool sit_ends_on_new_piece = false;
};

constexpr PartnerStyle strong_partner() {
    PartnerStyle p;
    p.sit_ends_on_new_piece = true;
    return p;
}

struct Style {
    StyleName name;
    const char* text;  // as the command line and the UCI option spell it
    bool strong;       // the strong style's additions are switched on
    SearchStyle search;
    TimeStyle time;
    WeightSet weights;  // the evaluation's weights: classic, or fitted to game results
    LosingGameStyle losing;
    PartnerStyle partner;
};

inline constexpr Style CLASSIC_STYLE{StyleName::Classic, "classic", false, SearchStyle{}, TimeStyle{},
                                     WeightSet::Classic, LosingGameStyle{}, PartnerStyle{}};
inline constexpr Style STRONG_STYLE{StyleName::Strong, "strong", true, strong_search(), strong_time(),
                                    WeightSet::Tuned, strong_losing_game(), strong_partner()};

// The style in force; classic until one is chosen.
const Style& style();
void select_style(StyleName name);
// Reads "classic" or "strong" (any case); false for anything else.
bool parse_style_name(const char* text, StyleName* name);
