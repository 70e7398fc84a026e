/*
 * Routes output lines to one installed reporter, a silent one by default, so callers never test
 * for null. Text is formatted on the stack first, and a string is allocated only when it is too
 * long.
 */
#include "board/report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

class SilentReporter final : public Reporter {
public:
    void iteration(int) override {}
    void root_move(RootLine, int, const char*) override {}
    void root_move_searched(const Move&, int) override {}
    void begin_further_line(int) override {}
    void further_line(int) override {}
    void book_move(const Move&) override {}
    void line(LineKind, const char*) override {}
};

SilentReporter silent;
Reporter* installed = &silent;

// Most lines fit here; a longer one (a long proof line) is formatted again
// into a string of its length.
constexpr int SHORT_LINE_SIZE = 1024;

}  // namespace

Reporter& reporter() { return *installed; }

void set_reporter(Reporter* r) { installed = r ? r : &silent; }

void report(LineKind kind, const char* format, ...) {
    char text[SHORT_LINE_SIZE];
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, ended on every path.
    va_copy(again, args);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    // length excludes the terminator: 1023 characters fit, while 1024 would be cut and take a
    // string of 1025 below.
    if (length < SHORT_LINE_SIZE) {
        va_end(again);
        installed->line(kind, text);
        return;
    }
    std::string whole(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(whole.data(), whole.size(), format, again);
    va_end(again);
    installed->line(kind, whole.c_str());
}
