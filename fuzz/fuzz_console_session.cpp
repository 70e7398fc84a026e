// Whole command sessions at the console: every line goes through the
// command loop's stages, and the position is checked after each one.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::new_game();
    fuzz::set_stdin(data, size);
    fuzz::run_session();
    return 0;
}
