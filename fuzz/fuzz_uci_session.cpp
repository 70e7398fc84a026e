// Whole UCI sessions: the input is what an interface writes to the engine in
// UCI mode (options, positions, go with any numbers, stop, ponderhit,
// isready), read by the UCI loop itself and polled during each search. The
// position is checked after every line. quit is left out (it ends the
// process), and so are a Hash option of more than 64 megabytes and more
// than two Threads (a table of a gigabyte, or fifteen threads, per input
// only cost time).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/uci.h"
#include "frontend/ucisearch.h"
#include "fuzz/harness.h"
#include "fuzz/lines.h"

namespace {

std::string lowered(const std::string& line) {
    std::string s = line;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool kept(const std::string& line) {
    const std::string s = lowered(line);
    const size_t first = s.find_first_not_of(" \t");
    if (first != std::string::npos && s.compare(first, 4, "quit") == 0) return false;
    const size_t value = s.find("value");
    if (value == std::string::npos) return true;
    const long v = std::atol(s.c_str() + value + 5);
    if (s.find("hash") != std::string::npos && v > 64) return false;
    if (s.find("threads") != std::string::npos && v > 2) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::new_game();
    // Each input starts from the options' defaults (an earlier input's
    // style or thread count would make a finding depend on it).
    std::string input =
        "setoption name Style value classic\nsetoption name Threads value 1\n"
        "setoption name MultiPV value 1\nsetoption name Move Overhead value 10\n"
        "setoption name Ponder value false\nsetoption name OwnBook value true\n";
    for (const std::string& line : fuzz::split_lines(data, size))
        if (kept(line)) input += line + "\n";
    fuzz::set_stdin(input);
    reset_uci_input();
    enter_uci_mode();
    for (int lines = 0; lines < 2000 && run_next_uci_line(); ++lines) fuzz::check_position("a UCI line");
    return 0;
}
