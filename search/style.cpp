/*
 * Switches the engine between its two constant style records. One pointer names the record in
 * force, and select_style() also copies that record's weights into the evaluation's own globals,
 * so moving the pointer alone would leave the evaluation on the previous style.
 */
#include "search/style.h"

#include <strings.h>

#include <initializer_list>

#include "eval/suicide.h"

namespace {
const Style* current_style = &CLASSIC_STYLE;
}

const Style& style() { return *current_style; }

void select_style(StyleName name) {
    current_style = name == StyleName::Strong ? &STRONG_STYLE : &CLASSIC_STYLE;
    select_weight_set(current_style->weights);
    losing_game_piece_weight = current_style->losing.piece_weight;
    losing_game_mobility_weight = current_style->losing.mobility_weight;
    const LosingGameStyle& l = current_style->losing;
    losing_game_weights[0] = l.fitted_evaluation ? &l.suicide_weights : nullptr;
    losing_game_weights[1] = l.fitted_evaluation ? &l.losers_weights : nullptr;
}

// On false, name is left as it was.
bool parse_style_name(const char* text, StyleName* name) {
    for (const Style* s : {&CLASSIC_STYLE, &STRONG_STYLE}) {
        if (strcasecmp(text, s->text) != 0) continue;
        *name = s->name;
        return true;
    }
    return false;
}
