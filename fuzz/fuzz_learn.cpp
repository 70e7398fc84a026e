// Learn files: the first byte picks the variant, the rest is that variant's
// learn file. A record whose key field is 0 is given the key of the start
// position (and 1 that of the position after e2e4), so that the fuzzer can
// reach entries the search will actually find. The file is loaded into the
// table and one search runs from each of the two positions: its move must
// be legal, the position is checked, and recording the searched position
// (the searches go three plies deep, so that they are recorded) must keep
// the file's header within its ring.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "board/position.h"
#include "board/state.h"
#include "book/learn.h"
#include "frontend/loop.h"
#include "fuzz/harness.h"
#include "fuzz/legal.h"
#include "fuzz/lines.h"
#include "play/think.h"

namespace {

uint32_t key_after(const char* move) {
    Position& pos = game_position();
    char line[INPUT_LINE_SIZE] = "force";
    handle_input_line(line);
    std::snprintf(line, sizeof line, "%s", move);
    handle_input_line(line);
    uint32_t key = pos.hash_key;
    std::snprintf(line, sizeof line, "undo");
    handle_input_line(line);
    return key;
}

// The header's two numbers, or {-1, -1} when the file is shorter.
std::pair<int32_t, int32_t> header_of(FILE* f) {
    unsigned char h[LEARN_HEADER_BYTES];
    std::fflush(f);
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(h, 1, sizeof h, f) != sizeof h) return {-1, -1};
    const int32_t count = static_cast<int32_t>(h[0] | h[1] << 8 | h[2] << 16 | static_cast<uint32_t>(h[3]) << 24);
    const int32_t last = static_cast<int32_t>(h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24);
    return {count, last};
}

// A header the engine has written must describe its ring.
void check_written_header(FILE* f, std::pair<int32_t, int32_t> before) {
    const std::pair<int32_t, int32_t> now = header_of(f);
    if (now == before) return;
    if (now.first < 0 || now.first > LEARN_COUNT_LIMIT || now.second < 1 || now.second > LEARN_SLOTS) {
        std::fprintf(stderr, "\n==== learn file header out of range: count %d last %d\n", now.first,
                     now.second);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Position& pos = game_position();
    fuzz::new_game();
    if (!fuzz::select_variant_from_first_byte(data, size)) return 0;
    // Positions are recorded only after searches of three plies or more.
    iteration_limit = 3;
    std::vector<uint8_t> file(data + 1, data + size);
    const uint32_t start_key = pos.hash_key;
    const uint32_t e4_key = key_after("e2e4");
    for (size_t at = LEARN_HEADER_BYTES; at + LEARN_RECORD_BYTES <= file.size(); at += LEARN_RECORD_BYTES) {
        LearnRecord r = decode_learn_record(&file[at]);
        if (r.key > 1) continue;
        r.key = r.key == 0 ? start_key : e4_key;
        r.hold_key = pos.hold_key;
        encode_learn_record(r, &file[at]);
    }
    FILE* f = learn_file_of_variant();
    if (!f) return 0;
    std::fflush(f);
    if (ftruncate(fileno(f), 0) != 0) std::abort();
    std::rewind(f);
    if (!file.empty() && std::fwrite(file.data(), 1, file.size(), f) != file.size()) std::abort();
    std::fflush(f);

    for (const char* line : {"", "e2e4"}) {
        char command[INPUT_LINE_SIZE] = "force";
        handle_input_line(command);
        if (line[0]) {
            std::snprintf(command, sizeof command, "%s", line);
            handle_input_line(command);
        }
        const std::pair<int32_t, int32_t> before = header_of(f);
        Move m = think(pos);
        pos.ply = 0;
        fuzz::check_move_is_legal(m, "the search after loading learned positions");
        fuzz::check_position("a search with learned positions");
        check_written_header(f, before);
    }
    return 0;
}
