#include "frontend/clock.h"

#include <cstdlib>
#include <cstring>

#include "board/numbers.h"
#include "search/timecontrol.h"

namespace {

// Clock values beyond this (about 115 days in centiseconds) are taken as
// this, so that the budget arithmetic cannot overflow.
constexpr long CLOCK_LIMIT = 1000000000L;
constexpr long DAY_SECONDS = 86400;

long clamp_clock(long v) {
    if (v > CLOCK_LIMIT) return CLOCK_LIMIT;
    if (v < -CLOCK_LIMIT) return -CLOCK_LIMIT;
    return v;
}

// The argument text at a fixed offset, or nullptr when the line is shorter:
// the bytes past the end of a line belong to no argument.
const char* argument_at(const char* line, size_t offset) {
    return std::strlen(line) >= offset ? line + offset : nullptr;
}

// One integer as "%ld" reads it (leading blanks skipped); 1 and *end past it
// when there was one.
int read_clock_number(const char* text, long* value, const char** end) {
    if (!text) return 0;
    return read_number(text, value, {-CLOCK_LIMIT, CLOCK_LIMIT, NumberEnd::Anything, NumberOutside::Saturate}, end) ? 1 : 0;
}

// Reads up to n numbers in sequence, each optionally preceded by the given
// literal separator character (0 = blanks only); returns how many were read.
int read_numbers(const char* text, long* values, const char* separators, int n) {
    int got = 0;
    const char* p = text;
    while (got < n && p) {
        if (separators[got] != 0) {
            if (*p != separators[got]) break;
            ++p;
        }
        const char* end = nullptr;
        if (!read_clock_number(p, &values[got], &end)) break;
        p = end;
        ++got;
    }
    return got;
}

Level level;

void read_clock_value(const char* line, long* target) {
    long v = 0;
    const char* end = nullptr;
    if (read_clock_number(argument_at(line, 5), &v, &end)) *target = v;
}

}  // namespace

const Level& current_level() { return level; }

void reset_level() { level = Level{}; }

void time_command(const char* line) {
    read_clock_value(line, &time_manager.limits.engine_time);
    time_manager.clock_reported();
}

void otim_command(const char* line) { read_clock_value(line, &time_manager.limits.opponent_time); }

// "level MPS BASE INC" with BASE in minutes or as minutes:seconds.
void level_command(const char* line) {
    const char* text = argument_at(line, 6);
    if (text) {
        long values[4] = {level.moves, level.minutes, level.seconds, level.increment};
        if (std::strchr(text, ':')) {
            const char separators[4] = {0, 0, ':', 0};
            const int got = read_numbers(text, values, separators, 4);
            if (got > 0) level.moves = values[0];
            if (got > 1) level.minutes = values[1];
            if (got > 2) level.seconds = values[2];
            if (got > 3) level.increment = values[3];
        } else {
            const char separators[3] = {0, 0, 0};
            long plain[3] = {level.moves, level.minutes, level.increment};
            const int got = read_numbers(text, plain, separators, 3);
            if (got > 0) level.moves = plain[0];
            if (got > 1) level.minutes = plain[1];
            if (got > 2) level.increment = plain[2];
            level.seconds = 0;
        }
    }
    // An increment is whole seconds, none below zero and none beyond a day,
    // so that the time arithmetic built on it stays in range.
    if (level.increment < 0) level.increment = 0;
    if (level.increment > DAY_SECONDS) level.increment = DAY_SECONDS;
    Limits& l = time_manager.limits;
    l.moves_to_go = level.moves;
    l.base_time = (level.minutes * 60 + level.seconds) * 100;
    l.increment_ms = l.opponent_increment_ms = level.increment * 1000;
    l.engine_time = l.opponent_time = clamp_clock(l.base_time);
    l.move_time = 0;
    time_manager.set_surplus(0);
}

void st_command(const char* line) {
    long seconds = 0;
    const char* end = nullptr;
    if (!read_clock_number(argument_at(line, 3), &seconds, &end)) return;
    // Whole seconds; a fixed time beyond a day per move is taken as a day.
    if (seconds > DAY_SECONDS) seconds = DAY_SECONDS;
    if (seconds < -DAY_SECONDS) seconds = -DAY_SECONDS;
    time_manager.limits.move_time = static_cast<int>(seconds * 100);
}
