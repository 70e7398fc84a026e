// holding lines: the first byte picks the variant, the first line is a FEN
// to set up, every further line is the text after "holding". The position,
// drops included, is checked after each.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/loop.h"
#include "fuzz/harness.h"
#include "fuzz/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::new_game();
    if (!fuzz::select_variant_from_first_byte(data, size)) return 0;
    std::vector<std::string> lines = fuzz::split_lines(data + 1, size - 1);
    char line[INPUT_LINE_SIZE];
    for (size_t i = 0; i < lines.size(); ++i) {
        fuzz::command_line(line, i == 0 ? "setboard " : "holding ", lines[i]);
        handle_input_line(line);
        fuzz::check_position(line);
    }
    return 0;
}
