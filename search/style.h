// The playing style: one record of the switches and values the search, the
// evaluation, the proof search and the time manager read where the two
// styles differ. `classic` is the engine as first built and stays exactly
// that; `strong` is the engine's best play. Every place that tests a field
// keeps the classic behaviour on its classic value, so the two styles share
// one search.
#pragma once

#include "eval/weights.h"

enum class StyleName : int { Classic = 0, Strong = 1 };

struct Style {
    StyleName name;
    const char* text;  // as the command line and the UCI option spell it
    bool strong;       // the strong style's additions are switched on
    WeightSet weights; // the evaluation's weights: classic, or fitted to game results
};

inline constexpr Style CLASSIC_STYLE{StyleName::Classic, "classic", false, WeightSet::Classic};
inline constexpr Style STRONG_STYLE{StyleName::Strong, "strong", true, WeightSet::Tuned};

// The style in force; classic until one is chosen.
const Style& style();
void select_style(StyleName name);
// Reads "classic" or "strong" (any case); false for anything else.
bool parse_style_name(const char* text, StyleName* name);
