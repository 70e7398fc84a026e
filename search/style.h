// The playing style: one record of the switches and values the search, the
// evaluation, the proof search and the time manager read where the two
// styles differ. `classic` is the engine as first built and stays exactly
// that; `strong` is the engine's best play. Every place that tests a field
// keeps the classic behaviour on its classic value, so the two styles share
// one search.
#pragma once

enum class StyleName : int { Classic = 0, Strong = 1 };

struct Style {
    StyleName name;
    const char* text;  // as the command line and the UCI option spell it
    bool strong;       // the strong style's additions are switched on
    // Suicide and losers: the proof search is the table-driven depth-first
    // one, kept between moves, instead of the tree rebuilt in an arena.
    bool table_proof_search;
    // Its table's size in megabytes unless the command line gives one.
    int proof_table_megabytes;
    // Percent of a move's time budget the proof search gets when it chooses
    // the engine's move; the alpha-beta search has the rest when nothing is
    // proven.
    int proof_time_percent;
    // Losers: a side that is checkmated has lost, as xboard referees the
    // game, instead of having won.
    bool losers_mate_loses;
    // The alpha-beta search in suicide and losers: the strong style scores
    // their leaves with the losing-game evaluation (pieces left count
    // against their side), searches losers as suicide (legal captures
    // oblige, leaves scored without a capture search, no null move or
    // futility).
    bool losing_game_search;
};

inline constexpr Style CLASSIC_STYLE{StyleName::Classic, "classic", false, false, 0, 100, false, false};
inline constexpr Style STRONG_STYLE{StyleName::Strong, "strong", true, true, 128, 40, true, true};

// The style in force; classic until one is chosen.
const Style& style();
void select_style(StyleName name);
// Reads "classic" or "strong" (any case); false for anything else.
bool parse_style_name(const char* text, StyleName* name);
