/*
 * Reads a number with strtol and sorts the outcome into read, missing or refused by the caller's
 * rules, leaving the caller's errno as it was.
 */
#include "board/numbers.h"

#include <cerrno>
#include <cstdlib>

NumberText read_number_text(const char* text, long* value, const NumberRules& rules, const char** rest) {
    char* end = nullptr;
    const int saved_errno = errno;
    // strtol does not clear errno on success, so an old ERANGE would pass for an overflow here.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    const bool overflow = errno == ERANGE;
    errno = saved_errno;
    if (end == text) return NumberText::Missing;
    if (rules.end == NumberEnd::Text && *end) return NumberText::Refused;
    if (rules.end == NumberEnd::Word && *end && *end != ' ') return NumberText::Refused;
    if (overflow || v < rules.min || v > rules.max) {
        if (rules.outside == NumberOutside::Refuse) return NumberText::Refused;
        // Past the range of a long, strtol gave the nearer end of it.
        v = v < rules.min ? rules.min : v > rules.max ? rules.max : v;
    }
    *value = v;
    if (rest) *rest = end;
    return NumberText::Read;
}
