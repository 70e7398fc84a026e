// Torva: start-up in its fixed order, then the command loop, which never
// returns (quit, exit and the end of input end the process). The command
// line may choose the style, start in UCI mode, run the benchmark, or ask
// for help or the version.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/numbers.h"
#include "board/position.h"
#include "board/report.h"
#include "board/state.h"
#include "book/binbook.h"
#include "book/learn.h"
#include "diag/search_signature.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/console.h"
#include "frontend/display.h"
#include "frontend/loop.h"
#include "frontend/uci.h"
#include "proof/dfpn.h"
#include "proof/pnsearch.h"
#include "search/hash.h"
#include "search/style.h"

namespace {

constexpr const char* USAGE =
    "Usage: torva [--style classic|strong] [--proof-memory MB] [--uci | bench [DEPTH] | --help | --version]\n";
constexpr const char* VERSION = "Torva 8.5.1.Quill.2 (5-11-2006)\n";
constexpr const char* HELP =
    "Without arguments Torva starts on the console; type \"help\" there for its\n"
    "commands, or \"xboard\" or \"uci\" for an interface's protocol.\n"
    "  --style classic|strong  how the engine plays: classic (the default) or\n"
    "                          strong, its best play\n"
    "  --proof-memory MB       the strong style's proof table in suicide and\n"
    "                          losers, in megabytes (default 128)\n"
    "  --uci                   start in UCI mode (for UCI interfaces)\n"
    "  bench [DEPTH]           search the benchmark positions (to DEPTH plies,\n"
    "                          default 8 in chess and 7 in the variants) and print\n"
    "                          the nodes searched and the nodes per second\n"
    "  --help                  this text\n"
    "  --version               the engine's name and version\n"
    "Books are read from the current directory, then from the installed data\n"
    "folder; learn files are written to the current directory.\n";

enum class Start { Console, Uci, Bench };

struct CommandLine {
    Start start = Start::Console;
    signature::Depths depths = signature::FULL_DEPTHS;
};

[[noreturn]] void refuse() {
    std::fputs(USAGE, stderr);
    std::exit(2);
}

bool read_depth(const char* text, int* depth) {
    long v = 0;
    if (!read_number(text, &v, {1, MAX_ITERATION, NumberEnd::Text, NumberOutside::Refuse})) return false;
    *depth = static_cast<int>(v);
    return true;
}

bool read_megabytes(const char* text, int* megabytes) {
    long v = 0;
    if (!read_number(text, &v, {1, 65536, NumberEnd::Text, NumberOutside::Refuse})) return false;
    *megabytes = static_cast<int>(v);
    return true;
}

// Anything not understood ends the program with the usage line. --help and
// --version answer at once.
CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    bool chosen = false;  // one of --uci and bench at most
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        StyleName name;
        if (std::strcmp(arg, "--style") == 0 && i + 1 < argc && parse_style_name(argv[i + 1], &name)) {
            select_style(name);
            ++i;
        } else if (std::strcmp(arg, "--proof-memory") == 0 && i + 1 < argc &&
                   read_megabytes(argv[i + 1], &dfpn_table_megabytes)) {
            ++i;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(USAGE, stdout);
            std::fputs(HELP, stdout);
            std::exit(0);
        } else if (std::strcmp(arg, "--version") == 0) {
            std::fputs(VERSION, stdout);
            std::exit(0);
        } else if (std::strcmp(arg, "--uci") == 0 && !chosen) {
            line.start = Start::Uci;
            chosen = true;
        } else if (std::strcmp(arg, "bench") == 0 && !chosen) {
            line.start = Start::Bench;
            chosen = true;
            int depth;
            if (i + 1 < argc && read_depth(argv[i + 1], &depth)) {
                line.depths = {depth, depth, depth};
                ++i;
            }
        } else {
            refuse();
        }
    }
    return line;
}

// The signature positions of the benchmark, searched with the default table
// sizes (torva.rc is not read, so the node total is the signature's). No
// reporter is installed yet: the allocation and thinking lines are not shown.
[[noreturn]] void run_bench(const signature::Depths& depths) {
    Position& pos = game_position();
    init_zobrist(pos);
    alloc_hash_tables();
    alloc_eval_cache();
    long nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const signature::BenchPosition& p : signature::positions)
        nodes += signature::search_position(pos, p, depths);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    free_hash_tables();
    free_eval_cache();
    std::printf("Positions: %d\n", signature::POSITION_COUNT);
    std::printf("Total time (ms): %.0f\n", secs * 1000);
    std::printf("Nodes searched: %ld\n", nodes);
    std::printf("Nodes/second: %.0f\n", secs > 0 ? nodes / secs : 0.0);
    std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = read_command_line(argc, argv);
    if (line.start == Start::Bench) run_bench(line.depths);
    use_console_io();
    // In UCI mode the interface reads nothing before the engine's id: the
    // start-up lines (missing configuration, books and learn files, table
    // sizes) go to the silent reporter until the UCI front end installs its
    // own.
    if (line.start == Start::Uci) set_reporter(nullptr);
    start_engine(StartFiles::Read);
    if (line.start == Start::Console) print_banner();
    make_io_unbuffered();
    if (line.start == Start::Uci) start_uci_mode();
    run_command_loop();
}
