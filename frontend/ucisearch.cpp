#include "frontend/ucisearch.h"

#include <cstdio>
#include <cstring>

#include "frontend/input.h"
#include "frontend/ucioutput.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/style.h"
#include "search/timecontrol.h"

UciSearch uci_search = {};

namespace {

// Lines kept for the command loop while a search runs: an interface sends
// none but stop, ponderhit, isready and quit then, so a few are plenty.
// Past them lines are dropped, and one more slot holds the note of what was
// dropped, in its place in the order of the lines.
constexpr int KEPT_LINES = 8;
constexpr int QUEUE_SLOTS = KEPT_LINES + 1;
char queued[QUEUE_SLOTS][UCI_LINE_SIZE];
UciInput queued_input[QUEUE_SLOTS];
int queued_first = 0;
int queued_count = 0;

// One line of standard input of any length: the part that fits is kept.
int read_uci_line(char* buffer, bool* too_long) {
    int length = 0;
    bool read_any = false;
    *too_long = false;
    int c;
    while ((c = std::getc(stdin)) != EOF) {
        read_any = true;
        if (c == '\n') break;
        if (length < UCI_LINE_SIZE - 1) buffer[length++] = static_cast<char>(c);
        else *too_long = true;
    }
    if (length > 0 && buffer[length - 1] == '\r') --length;
    buffer[length] = 0;
    return read_any ? 1 : 0;
}

bool starts_with_word(const char* line, const char* word) {
    while (*line == ' ' || *line == '\t') ++line;
    const size_t n = std::strlen(word);
    return std::strncmp(line, word, n) == 0 && (line[n] == 0 || line[n] == ' ' || line[n] == '\t');
}

void push_slot(const char* line, UciInput input) {
    const int slot = (queued_first + queued_count) % QUEUE_SLOTS;
    std::snprintf(queued[slot], UCI_LINE_SIZE, "%s", line);
    queued_input[slot] = input;
    queued_count += 1;
}

// Keeps the line for the command loop; past KEPT_LINES it is dropped, said
// so at once, and counted in the note that follows the kept lines.
void queue_line(const char* line, bool too_long) {
    if (queued_count < KEPT_LINES) {
        push_slot(line, UciInput{too_long ? UciInputTooLong : UciInputLine, 0, 0});
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "error: too many lines during the search, dropped: %.80s%s", line,
                  std::strlen(line) > 80 ? "..." : "");
    print_uci_string(text);
    if (queued_count == KEPT_LINES) push_slot("", UciInput{UciInputLost, 0, 0});
    UciInput& note = queued_input[(queued_first + queued_count - 1) % QUEUE_SLOTS];
    if (starts_with_word(line, "position")) note.lost_positions += 1;
    if (starts_with_word(line, "go")) note.lost_gos += 1;
}

bool is_word(const char* line, const char* word) {
    while (*line == ' ' || *line == '\t') ++line;
    const size_t n = std::strlen(word);
    if (std::strncmp(line, word, n) != 0) return false;
    for (line += n; *line; ++line)
        if (*line != ' ' && *line != '\t') return false;
    return true;
}

bool blank(const char* line) {
    for (; *line; ++line)
        if (*line != ' ' && *line != '\t') return false;
    return true;
}

// go infinite and go ponder answer only after stop (or ponderhit).
bool waits_for_stop() { return time_manager.limits.infinite || time_manager.limits.ponder; }

// Anything but isready, stop, ponderhit and quit waits for the command loop
// (or is dropped). A new position or go while the engine ponders or
// analyses means the interface has moved on without a stop: that search
// ends, whether the line is kept or not.
void keep_for_loop(const char* line, bool too_long) {
    queue_line(line, too_long);
    if (waits_for_stop() &&
        (starts_with_word(line, "position") || starts_with_word(line, "go") ||
         starts_with_word(line, "ucinewgame")))
        uci_search.stop = 1;
}

// Set when the end of input was read during a search: the queued lines are
// still run, then the command loop finds the end of input itself.
bool input_ended = false;

// Reads one line (blocking) and acts on it as a line arriving during a
// search. At the end of input the interface is gone: no stop can come any
// more, and nobody waits for a deeper answer, so the search ends (as would
// one that waits for stop, or one given a limit of days).
void take_search_line() {
    static char line[UCI_LINE_SIZE];
    bool too_long = false;
    if (!read_uci_line(line, &too_long)) {
        input_ended = true;
        uci_search.stop = 1;
    } else if (too_long) {
        keep_for_loop(line, true);
    } else {
        uci_search_line(line);
    }
}

}  // namespace

void uci_search_line(const char* line) {
    if (blank(line)) return;
    if (is_word(line, "isready")) {
        std::fputs("readyok\n", stdout);
    } else if (is_word(line, "stop")) {
        uci_search.stop = 1;
    } else if (is_word(line, "ponderhit")) {
        time_manager.ponderhit();
    } else if (is_word(line, "quit")) {
        uci_search.quit = 1;
        uci_search.stop = 1;
    } else {
        keep_for_loop(line, false);
    }
}

int uci_input_pending() {
    // Reading from a file, a search that ends by itself leaves further
    // lines in the stream once the queue is full (input from a file is not
    // lost). From an interface, and in a search that waits for stop, the
    // poll reads on, dropping what it cannot keep, so that stop, ponderhit,
    // isready and quit are always heard, however long the search was
    // allowed to run.
    if (!uci_search.stop && !input_ended &&
        (queued_count < KEPT_LINES || waits_for_stop() || !stdin_is_file()) && stdin_has_byte())
        take_search_line();
    // A search after the end of input (a go still queued) ends at once too.
    if (uci_search.stop || input_ended) return 1;
    const long node_limit = time_manager.limits.nodes;
    if (node_limit > 0 && own_context().stats.nodes >= node_limit) return 1;
    // The proof-number search keeps a budget of its own, set before a
    // ponderhit: the move's budget must end it as it ends a plain go.
    return time_manager.past_hard_limit() ? 1 : 0;
}

UciInput uci_next_line(char* buffer) {
    if (queued_count > 0) {
        std::memcpy(buffer, queued[queued_first], UCI_LINE_SIZE);
        const UciInput input = queued_input[queued_first];
        queued_first = (queued_first + 1) % QUEUE_SLOTS;
        queued_count -= 1;
        return input;
    }
    bool too_long = false;
    if (input_ended || !read_uci_line(buffer, &too_long)) return UciInput{UciInputEnd, 0, 0};
    return UciInput{too_long ? UciInputTooLong : UciInputLine, 0, 0};
}

void uci_wait_for_stop() {
    while (waits_for_stop() && !uci_search.stop) {
        if (input_ended) uci_search.stop = 1;
        else take_search_line();
    }
}

void reset_uci_input() {
    queued_first = 0;
    queued_count = 0;
    input_ended = false;
    uci_search = {};
}
