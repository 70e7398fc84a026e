// ptell text: the first byte picks the variant (bughouse for most), every
// following line is the text of one tell from the partner, except that a
// line starting with "!" is an ordinary command line (a move, go, force,
// holding...). The engine takes its turn after every line, as the command
// loop does, and the position and the hand values are checked each time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/position.h"
#include "board/state.h"
#include "frontend/loop.h"
#include "fuzz/harness.h"
#include "fuzz/lines.h"

namespace {

void command(const char* text) {
    char line[INPUT_LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", text);
    handle_input_line(line);
}

// A wish may weigh a piece as much as a mate, never more: a larger value
// could carry a hand sum past the mate scores.
void check_hand_values(const char* after) {
    for (int p = 0; p < PIECE_CODES; ++p)
        if (hand_value[p] < -MATE / 10 || hand_value[p] > MATE / 10) {
            std::fprintf(stderr, "\n==== hand value of piece %d is %d after \"%s\"\n", p, hand_value[p], after);
            std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::new_game();
    if (size == 0) return 0;
    command("xboard");
    const uint8_t bughouse_mostly[1] = {static_cast<uint8_t>(data[0] % 8 < 5 ? 1 : data[0])};
    fuzz::select_variant_from_first_byte(bughouse_mostly, 1);
    command("partner bob");
    command("holding [PNBQ] [pnr]");
    int lines = 0;
    for (const std::string& text : fuzz::split_lines(data + 1, size - 1)) {
        if (++lines > 64) break;
        char line[INPUT_LINE_SIZE];
        if (!text.empty() && text[0] == '!') {
            fuzz::command_line(line, "", text.substr(1));
            if (fuzz::screen_line(line) != fuzz::LineUse::Run) continue;
        } else {
            fuzz::command_line(line, "ptell ", text);
        }
        char copy[INPUT_LINE_SIZE];
        std::snprintf(copy, sizeof copy, "%s", line);
        handle_input_line(line);
        fuzz::check_position(copy);
        check_hand_values(copy);
        fuzz::run_engine_turn_on_short_clocks();
        fuzz::check_position("the engine's turn");
    }
    return 0;
}
