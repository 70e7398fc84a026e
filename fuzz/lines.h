// Input helpers of the line-based targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/loop.h"
#include "search/input.h"

namespace fuzz {

// The lines of data without their line feeds (a NUL ends a line too, as it
// ends the text the engine sees).
inline std::vector<std::string> split_lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    for (std::string& line : lines) line = line.c_str();
    return lines;
}

// A command line as the loop would hold it: the word and the text, cut to
// the 255 characters read_command_line keeps.
inline void command_line(char* out, const char* word, const std::string& text) {
    std::string whole = std::string(word) + text;
    std::strncpy(out, whole.c_str(), INPUT_LINE_SIZE - 1);
    out[INPUT_LINE_SIZE - 1] = 0;
}

// The first byte selects one of the five variants through the variant
// command; false when there is no byte.
inline bool select_variant_from_first_byte(const uint8_t* data, size_t size) {
    if (size == 0) return false;
    static const char* const names[5] = {"crazyhouse", "bughouse", "normal", "suicide", "losers"};
    char line[INPUT_LINE_SIZE];
    command_line(line, "variant ", names[data[0] % 5]);
    handle_input_line(line);
    return true;
}

}  // namespace fuzz
