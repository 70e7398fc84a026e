// The rules that set the variants apart, as data: one row per Variant code.
#pragma once

#include "board/position.h"
#include "board/types.h"

struct VariantRules {
    bool drops;             // pieces in hand may be dropped
    bool hand_gets_capture; // a captured piece goes into the capturer's own hand
    bool capture_credit;    // a capture raises the capturer's hand value and material
    bool captures_oblige;   // a side that can capture must capture
    bool kings_ordinary;    // kings are plain pieces: no check, may be taken, may be several
    bool no_move_wins;      // a side with no move to make wins
    bool proof_search;      // the engine's own move comes from the proof-number search
};

inline constexpr VariantRules variant_rules[5] = {
    // drops hand  credit oblige kings  nomove proof
    {true, true, true, false, false, false, false},     // Crazyhouse
    {true, false, true, false, false, false, false},    // Bughouse: the partner gets the piece
    {false, false, false, false, false, false, false},  // Normal
    {false, false, true, true, true, true, true},       // Suicide
    {false, false, true, true, false, true, true},      // Losers
};
static_assert(Crazyhouse == 0 && Bughouse == 1 && Normal == 2 && Suicide == 3 && Losers == 4,
              "variant_rules is indexed by the Variant codes");

// The rules of the variant being played.
inline const VariantRules& rules() { return variant_rules[variant]; }
