// Torva: start-up in its fixed order, then the command loop, which never
// returns (quit, exit and the end of input end the process).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "board/state.h"
#include "book/binbook.h"
#include "book/learn.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/display.h"
#include "frontend/loop.h"
#include "proof/dfpn.h"
#include "proof/pnsearch.h"
#include "search/style.h"

namespace {

constexpr const char* USAGE = "Usage: torva [--style classic|strong] [--proof-memory MEGABYTES]\n";

// The command line chooses how the engine plays; an interface's engine
// command is how xboard and server users configure it. Anything not
// understood ends the program with the usage line.
void read_command_line(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        StyleName name;
        if (std::strcmp(argv[i], "--style") == 0 && i + 1 < argc && parse_style_name(argv[i + 1], &name)) {
            select_style(name);
            ++i;
            continue;
        }
        // The strong style's proof table in suicide and losers.
        if (std::strcmp(argv[i], "--proof-memory") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long mb = std::strtol(argv[i + 1], &end, 10);
            if (end != argv[i + 1] && *end == 0 && mb >= 1 && mb <= 65536) {
                dfpn_table_megabytes = static_cast<int>(mb);
                ++i;
                continue;
            }
        }
        std::fputs(USAGE, stderr);
        std::exit(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    read_command_line(argc, argv);
    read_configuration();     // tables allocated before anything else runs
    init_zobrist();
    select_normal_chess();
    report_text_book();
    open_learn_files();
    print_banner();
    set_up_first_game();      // start position, its keys, empty tables
    reset_front_end_state();
    make_io_unbuffered();
    run_command_loop();
}
