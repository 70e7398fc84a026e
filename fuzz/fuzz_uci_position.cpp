// UCI position lines: the first byte picks the variant, every following line
// is the text after "position" (startpos or fen, then moves). An accepted
// line must leave a position that passes every check; a refused one must
// leave the last accepted position as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/position.h"
#include "frontend/uci.h"
#include "fuzz/harness.h"
#include "fuzz/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::new_game();
    if (!fuzz::select_variant_from_first_byte(data, size)) return 0;
    int lines = 0;
    // What the last accepted line of this input set up; a refusal before
    // any goes back to a position of an earlier input.
    std::string last_accepted;
    for (const std::string& text : fuzz::split_lines(data + 1, size - 1)) {
        if (++lines > 32) break;
        char error[256] = "";
        const int accepted = set_uci_position(text.c_str(), error, sizeof error);
        if (accepted) {
            last_accepted = fuzz::position_fen() + " " + fuzz::holding_line();
        } else if (!last_accepted.empty() &&
                   fuzz::position_fen() + " " + fuzz::holding_line() != last_accepted) {
            std::fprintf(stderr, "\n==== a refused position line (%s) changed the position\n", error);
            std::abort();
        }
        fuzz::check_position(("position " + text).c_str());
    }
    return 0;
}
