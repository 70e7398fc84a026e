/*
 * Runs a table of texts through read_number_text, each row under its own rules, and checks the
 * outcome together with both outputs. Rows that are read compare the number and the text left
 * after it. For the others the row's own value and rest are placeholders and are not compared.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "board/numbers.h"

// The number reader under each rule its callers use.
TEST(Numbers, RulesForRangeAndTrailingText) {
    // The number must be followed by a blank or the end: "12 c0 x" gives 12, "12;" is refused, and
    // "5000" is cut to 1000.
    constexpr NumberRules word_saturated = {0, 1000, NumberEnd::Word, NumberOutside::Saturate};
    // Text may follow directly, so "150/2" gives the bound 100 and leaves "/2".
    constexpr NumberRules clock = {-100, 100, NumberEnd::Anything, NumberOutside::Saturate};
    // Both bounds are inclusive: 12 is read, while 0 and 13 are refused rather than cut.
    constexpr NumberRules depth = {1, 12, NumberEnd::Text, NumberOutside::Refuse};
    struct Case {
        const char* text;
        NumberRules rules;
        NumberText result;
        long value;        // when read
        const char* rest;  // when read
    } cases[] = {
        {"42", {}, NumberText::Read, 42, ""},
        {"  -7 plies", {}, NumberText::Read, -7, " plies"},
        {"+3x", {}, NumberText::Read, 3, "x"},
        {"", {}, NumberText::Missing, 0, nullptr},
        {"abc", {}, NumberText::Missing, 0, nullptr},
        {"-", {}, NumberText::Missing, 0, nullptr},
        {"99999999999999999999", {}, NumberText::Refused, 0, nullptr},
        {"12x", WHOLE_NUMBER, NumberText::Refused, 0, nullptr},
        {"12 ", WHOLE_NUMBER, NumberText::Refused, 0, nullptr},
        {"-12", WHOLE_NUMBER, NumberText::Read, -12, ""},
        {"12 c0 x", word_saturated, NumberText::Read, 12, " c0 x"},
        {"12;", word_saturated, NumberText::Refused, 0, nullptr},
        {"5000", word_saturated, NumberText::Read, 1000, ""},
        {"99999999999999999999", word_saturated, NumberText::Read, 1000, ""},
        {"-99999999999999999999", clock, NumberText::Read, -100, ""},
        {"150/2", clock, NumberText::Read, 100, "/2"},
        {"0", depth, NumberText::Refused, 0, nullptr},
        {"12", depth, NumberText::Read, 12, ""},
        {"13", depth, NumberText::Refused, 0, nullptr},
        {"99999999999999999999", {LONG_MIN, LONG_MAX, NumberEnd::Text, NumberOutside::Saturate},
         NumberText::Read, LONG_MAX, ""},
    };
    for (const Case& c : cases) {
        // No row reads -1, so a write on a failed read would show.
        long value = -1;
        const char* rest = nullptr;
        EXPECT_EQ(read_number_text(c.text, &value, c.rules, &rest), c.result) << "'" << c.text << "'";
        if (c.result == NumberText::Read) {
            EXPECT_EQ(value, c.value) << c.text;
            // A null ends the whole test here, leaving the later rows unchecked.
            ASSERT_NE(rest, nullptr) << c.text;
            EXPECT_STREQ(rest, c.rest) << c.text;
        } else {
            // A failed read must leave both outputs as the caller set them.
            EXPECT_EQ(value, -1) << c.text;
            EXPECT_EQ(rest, nullptr) << c.text;
        }
    }
}
