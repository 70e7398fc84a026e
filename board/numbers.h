// The one reader of decimal numbers in text: commands, configuration, the
// clocks, set-up text, the test suites and the command line all read theirs
// here, each with the rules it needs.
#pragma once

#include <climits>

// What may follow the digits.
enum class NumberEnd {
    Anything,  // the rest is the caller's (it gets it in *rest)
    Word,      // the end of the text or a space
    Text,      // the end of the text
};

// What becomes of a value outside [min, max] (a value past the range of a
// long counts as the nearer end of that range).
enum class NumberOutside {
    Refuse,    // the text is refused
    Saturate,  // the nearer bound is read
};

struct NumberRules {
    long min = LONG_MIN;
    long max = LONG_MAX;
    NumberEnd end = NumberEnd::Anything;
    NumberOutside outside = NumberOutside::Refuse;
};

enum class NumberText {
    Read,     // *value (and *rest) were written
    Missing,  // no digits where the number should start
    Refused,  // a number, but out of range or followed by text the rules refuse
};

// Reads a decimal number as strtol reads it (leading white space skipped,
// then an optional sign and the digits), then applies the rules. *value and
// *rest are written only when the number is read.
NumberText read_number_text(const char* text, long* value, const NumberRules& rules = {},
                            const char** rest = nullptr);

inline bool read_number(const char* text, long* value, const NumberRules& rules = {},
                        const char** rest = nullptr) {
    return read_number_text(text, value, rules, rest) == NumberText::Read;
}

// A whole text that is one number and nothing else.
inline constexpr NumberRules WHOLE_NUMBER = {LONG_MIN, LONG_MAX, NumberEnd::Text, NumberOutside::Refuse};
