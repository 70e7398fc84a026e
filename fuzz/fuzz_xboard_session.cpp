// Whole command sessions in protocol mode: as at the console, but with the
// searches on the opponent's time and the protocol's replies.
#include <cstddef>
#include <cstdint>

#include "frontend/loop.h"
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::new_game();
    char xboard[] = "xboard";
    handle_input_line(xboard);
    fuzz::set_stdin(data, size);
    fuzz::run_session();
    return 0;
}
