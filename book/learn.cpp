#include "book/learn.h"

FILE* learn_files[3] = {nullptr, nullptr, nullptr};

namespace {

struct LearnFileName {
    const char* file;
    const char* missing;
    const char* create_failed;
};

constexpr LearnFileName learn_file_names[3] = {
    {"standard.lrn", "No standard learn file.\n", "Error creating standard learn file.\n"},
    {"bug.lrn", "No crazyhouse learn file.\n", "Error creating crazyhouse learn file.\n"},
    {"suicide.lrn", "No suicide learn file.\n", "Error creating suicide learn file.\n"},
};

FILE* open_or_create(const LearnFileName& names) {
    FILE* f = std::fopen(names.file, "rb+");
    if (f) return f;
    std::fputs(names.missing, stdout);
    FILE* created = std::fopen(names.file, "wb+");
    if (created) {
        std::fclose(created);
        f = std::fopen(names.file, "rb+");
    }
    if (!f) std::fputs(names.create_failed, stdout);
    return f;
}

}  // namespace

void open_learn_files() {
    for (int i = 0; i < 3; ++i) learn_files[i] = open_or_create(learn_file_names[i]);
}

void close_learn_files() {
    for (FILE*& f : learn_files) {
        if (f) std::fclose(f);
        f = nullptr;
    }
}

// Learning records arrive with the learning issue; until then the files are
// only kept open.
void learn_position(int, int, int) {}
void load_learned_positions() {}
