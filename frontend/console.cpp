/*
 * Prints the core's reports as text lines on standard output. Iterations and root moves are
 * formatted into local buffers by shared helpers and then printed. use_console_io installs the
 * file's single reporter together with the matching input poll.
 */
#include "frontend/console.h"

#include <cstdio>

#include "board/notation.h"
#include "board/position.h"
#include "frontend/input.h"
#include "frontend/loop.h"
#include "search/output.h"

namespace {

// Indexed by the numeric value of RootLine, so the order must follow that enum; a value above 2
// would read past the end.
constexpr const char* root_line_marks[] = {"!", "!!", "??"};

class ConsoleReporter final : public Reporter {
public:
    void iteration(int score) override {
        Position& pos = game_position();
        char text[PV_LINE_SIZE];
        format_pv_line(pos, score, text, sizeof text);
        std::printf("%s\n", text);
    }
    void root_move(RootLine kind, int score, const char* san) override {
        char text[ROOT_LINE_SIZE];
        format_root_move_line(score, san, root_line_marks[static_cast<int>(kind)], text, sizeof text);
        std::printf("%s\n", text);
    }
    // The console shows neither the root move being searched nor further
    // lines of a MultiPV search.
    void root_move_searched(const Move&, int) override {}
    void begin_further_line(int) override {}
    void further_line(int) override {}
    // SAN depends on the position before the move, so the report must come before game_position()
    // has the move made.
    void book_move(const Move& move) override {
        char san[MOVE_TEXT_SIZE];
        format_san(game_position(), san, move);
        std::printf("0 0 0 0 %s (Book Move)\n", san);
    }
    void line(LineKind, const char* text) override { std::printf("%s\n", text); }
};

ConsoleReporter console;

}  // namespace

Reporter& console_reporter() { return console; }

void use_console_io() {
    set_reporter(&console);
    set_input_poll(console_input_pending);
}
