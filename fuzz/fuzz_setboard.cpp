// FEN text for setboard: the first byte picks the variant, every following
// line is one setboard command; the position is checked after each.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/loop.h"
#include "fuzz/harness.h"
#include "fuzz/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::new_game();
    if (!fuzz::select_variant_from_first_byte(data, size)) return 0;
    for (const std::string& fen : fuzz::split_lines(data + 1, size - 1)) {
        char line[INPUT_LINE_SIZE];
        fuzz::command_line(line, "setboard ", fen);
        handle_input_line(line);
        fuzz::check_position(line);
    }
    return 0;
}
