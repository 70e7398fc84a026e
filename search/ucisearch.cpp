#include "search/ucisearch.h"

#include <cstdio>
#include <cstring>

#include "search/hash.h"
#include "search/input.h"
#include "search/style.h"
#include "search/timecontrol.h"

UciSearch uci_search = {};

namespace {

// Lines kept for the command loop while a search runs: an interface sends
// none but stop, ponderhit, isready and quit then, so a few are plenty.
constexpr int QUEUED_LINES = 8;
char queued[QUEUED_LINES][UCI_LINE_SIZE];
bool queued_too_long[QUEUED_LINES];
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

bool queue_full() { return queued_count == QUEUED_LINES; }

// Only called with room left: a full queue stops the poll from reading, so
// further lines wait in the input stream.
void queue_line(const char* line, bool too_long) {
    const int slot = (queued_first + queued_count) % QUEUED_LINES;
    std::snprintf(queued[slot], UCI_LINE_SIZE, "%s", line);
    queued_too_long[slot] = too_long;
    queued_count += 1;
}

bool is_word(const char* line, const char* word) {
    while (*line == ' ' || *line == '\t') ++line;
    const size_t n = std::strlen(word);
    if (std::strncmp(line, word, n) != 0) return false;
    for (line += n; *line; ++line)
        if (*line != ' ' && *line != '\t') return false;
    return true;
}

bool starts_with_word(const char* line, const char* word) {
    while (*line == ' ' || *line == '\t') ++line;
    const size_t n = std::strlen(word);
    return std::strncmp(line, word, n) == 0 && (line[n] == 0 || line[n] == ' ' || line[n] == '\t');
}

bool blank(const char* line) {
    for (; *line; ++line)
        if (*line != ' ' && *line != '\t') return false;
    return true;
}

// Set when the end of input was read during a search: the queued lines are
// still run, then the command loop finds the end of input itself.
bool input_ended = false;

// Reads one line (blocking) and acts on it as a line arriving during a
// search. At the end of input no stop can come any more: a search that
// waits for one ends.
void take_search_line() {
    static char line[UCI_LINE_SIZE];
    bool too_long = false;
    if (!read_uci_line(line, &too_long)) {
        input_ended = true;
        if (uci_search.infinite || uci_search.pondering) uci_search.stop = 1;
    } else if (too_long) {
        queue_line(line, true);
    } else {
        uci_search_line(line);
    }
}

}  // namespace

void uci_set_hard_limit(int from_cs) {
    const long left = engine_time < UCI_UNLIMITED_CS ? engine_time : UCI_UNLIMITED_CS;
    const int budget = left > 0 ? fixed_time_budget(static_cast<int>(left)) : 0;
    uci_search.hard_limit_cs = from_cs + (budget > 1 ? budget : 1);
}

void uci_ponderhit() {
    if (!uci_search.pondering) return;
    uci_search.pondering = 0;
    if (uci_search.infinite) return;
    fixed_move_time = uci_search.movetime_cs;
    const int now = elapsed_cs();
    const TimeStyle& t = style().time;
    if (fixed_move_time != 0) {
        allotted_time = now + (t.fixed_reserve_permille ? strong_fixed_budget(fixed_move_time)
                                                        : fixed_time_budget(fixed_move_time));
    } else if (t.managed_clock) {
        move_plan = plan_move_time();
        move_plan = {now + move_plan.target, now + move_plan.stop, now + move_plan.fail_low};
        allotted_time = move_plan.stop;
        uci_set_hard_limit(now);
    } else {
        allotted_time = now + allocate_time();
        uci_set_hard_limit(now);
    }
}

void uci_search_line(const char* line) {
    if (blank(line)) return;
    if (is_word(line, "isready")) {
        std::fputs("readyok\n", stdout);
    } else if (is_word(line, "stop")) {
        uci_search.stop = 1;
    } else if (is_word(line, "ponderhit")) {
        uci_ponderhit();
    } else if (is_word(line, "quit")) {
        uci_search.quit = 1;
        uci_search.stop = 1;
    } else {
        // Anything else waits for the command loop. A new position or go
        // while the engine ponders or analyses means the interface has moved
        // on without a stop: that search ends.
        queue_line(line, false);
        if ((uci_search.infinite || uci_search.pondering) &&
            (starts_with_word(line, "position") || starts_with_word(line, "go") ||
             starts_with_word(line, "ucinewgame")))
            uci_search.stop = 1;
    }
}

int uci_input_pending() {
    if (!uci_search.stop && !input_ended && !queue_full() && stdin_has_byte()) take_search_line();
    if (uci_search.stop) return 1;
    if (uci_search.node_limit > 0 && search_stats.nodes >= uci_search.node_limit) return 1;
    return uci_search.hard_limit_cs > 0 && elapsed_cs() >= uci_search.hard_limit_cs;
}

int uci_next_line(char* buffer, bool* too_long) {
    if (queued_count > 0) {
        std::memcpy(buffer, queued[queued_first], UCI_LINE_SIZE);
        *too_long = queued_too_long[queued_first];
        queued_first = (queued_first + 1) % QUEUED_LINES;
        queued_count -= 1;
        return 1;
    }
    if (input_ended) return 0;
    return read_uci_line(buffer, too_long);
}

void uci_wait_for_stop() {
    while ((uci_search.infinite || uci_search.pondering) && !uci_search.stop) {
        // With the queue full the interface is not following the protocol;
        // the search ends so that its commands are run.
        if (queue_full() || input_ended) uci_search.stop = 1;
        else take_search_line();
    }
}
