// EPD suites for test: the first byte picks the variant, every following
// line is run as a suite of its own (so that the position is checked after
// each line), with the time answer 0. Such a suite searches on the game
// clock, which is cut short first: a crowded position searches until the
// clock stops it, and sixteen of them on a game's budget would take minutes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/position.h"
#include "diag/epdtest.h"
#include "frontend/input.h"
#include "frontend/loop.h"
#include "fuzz/harness.h"
#include "fuzz/lines.h"

namespace {
constexpr size_t MOST_LINES = 16;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Position& pos = game_position();
    fuzz::new_game();
    if (!fuzz::select_variant_from_first_byte(data, size)) return 0;
    size_t done = 0;
    for (const std::string& line : fuzz::split_lines(data + 1, size - 1)) {
        if (++done > MOST_LINES) break;
        fuzz::write_file("suite.epd", reinterpret_cast<const uint8_t*>(line.data()), line.size());
        fuzz::set_stdin(std::string("suite.epd\n0\n"));
        fuzz::cut_clocks_short();
        run_epd_test(pos, ask_user);
        fuzz::check_position(line.c_str());
    }
    return 0;
}
