#include "frontend/config.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "board/files.h"
#include "board/numbers.h"
#include "board/report.h"
#include "board/state.h"
#include "book/binbook.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "proof/pnsearch.h"
#include "search/hash.h"

int config_loaded = 0;

namespace {

// Table values from the file are kept within this bound, so that the
// evaluation's sums of them can never overflow.
constexpr int TABLE_VALUE_LIMIT = 100000;

constexpr int LINE_BUFFER = 256;

// The file holds 29 short value lines and some comments; reading stops after
// this much, so that a huge file cannot keep the start-up busy.
constexpr long CONFIG_BYTE_LIMIT = 64L * 1024;
long config_bytes_left = 0;

int next_char(FILE* f) {
    if (config_bytes_left <= 0) return EOF;
    --config_bytes_left;
    return std::fgetc(f);
}

// One line of the file at a time, at most 255 characters of it; the rest of
// an overlong line is dropped so that it cannot pose as the next value.
bool read_line(FILE* f, char* line) {
    int c = next_char(f);
    if (c == EOF) return false;
    int n = 0;
    for (; c != EOF && c != '\n'; c = next_char(f))
        if (n < LINE_BUFFER - 1) line[n++] = static_cast<char>(c);
    line[n] = '\0';
    return true;
}

// The next line that is not a comment ("#" in column one); false at the
// end of the file.
bool read_value_line(FILE* f, char* line) {
    while (read_line(f, line))
        if (line[0] != '#') return true;
    return false;
}

// Reads one integer at s (leading blanks allowed) and moves s past it.
bool parse_int(const char*& s, int* out) {
    long v = 0;
    if (!read_number(s, &v, {INT_MIN, INT_MAX, NumberEnd::Anything, NumberOutside::Refuse}, &s)) return false;
    *out = static_cast<int>(v);
    return true;
}

bool parse_float(const char* s, float* out) {
    char* end = nullptr;
    float v = std::strtof(s, &end);
    if (end == s || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// The product is taken in single precision and truncated toward zero.
int scaled(int value) {
    float product = static_cast<float>(value) * tropism_scale;
    if (product > TABLE_VALUE_LIMIT) return TABLE_VALUE_LIMIT;
    if (product < -TABLE_VALUE_LIMIT) return -TABLE_VALUE_LIMIT;
    return static_cast<int>(product);
}

// A value line that does not parse leaves the value as it was.
bool read_int_value(FILE* f, int* target) {
    char line[LINE_BUFFER];
    if (!read_value_line(f, line)) return false;
    const char* s = line;
    parse_int(s, target);
    return true;
}

// Reads up to count integers of one row; the row keeps what it had from the
// first value that does not parse.
bool read_table_row(FILE* f, int* row, int count) {
    char line[LINE_BUFFER];
    if (!read_value_line(f, line)) return false;
    const char* s = line;
    for (int i = 0; i < count; ++i) {
        int v;
        if (!parse_int(s, &v)) break;
        row[i] = scaled(v);
    }
    return true;
}

void read_file(FILE* f) {
    if (!read_int_value(f, &tt_entries)) return;
    if (!read_int_value(f, &ecache_entries)) return;
    if (!read_int_value(f, &pn_node_capacity)) return;
    char line[LINE_BUFFER];
    if (!read_value_line(f, line)) return;
    parse_float(line, &tropism_scale);
    int* const switches[] = {&hand_scaled_tropism, &drop_reduction, &unsafe_drop_pruning,
                             &learn_on_result, &material_razoring};
    for (int* target : switches)
        if (!read_int_value(f, target)) return;
    for (auto& row : tropism_distance_table)
        if (!read_table_row(f, &row[1], 7)) return;
    for (auto& row : king_attack_table)
        if (!read_table_row(f, row, 9)) return;
}

// Physical memory of the machine; a size for which it cannot be learnt is
// checked against a modest machine's.
unsigned long long machine_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return 1ULL << 30;
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
}

// A table of no entries cannot be indexed, and one allocated at start-up
// that would take more than a quarter of the machine's memory would leave
// nothing for the rest: such a size falls back to the default with a word to
// the user. bytes_per_entry 0: only the lower bound applies.
void refuse_size(int* size, int fallback, const char* what, unsigned long long bytes_per_entry) {
    const unsigned long long most =
        bytes_per_entry ? machine_memory() / 4 / bytes_per_entry : static_cast<unsigned long long>(INT_MAX);
    if (*size > 0 && static_cast<unsigned long long>(*size) <= most) return;
    report(LineKind::Error, "%s %d refused, using %d.", what, *size, fallback);
    *size = fallback;
}

}  // namespace

void set_configuration_defaults() {
    config_loaded = 0;
    tt_entries = TT_ENTRIES_DEFAULT;
    ecache_entries = ECACHE_ENTRIES_DEFAULT;
    pn_node_capacity = PN_NODE_CAPACITY_DEFAULT;
    drop_reduction = DROP_REDUCTION_DEFAULT;
    unsafe_drop_pruning = UNSAFE_DROP_PRUNING_DEFAULT;
    learn_on_result = LEARN_ON_RESULT_DEFAULT;
    material_razoring = MATERIAL_RAZORING_DEFAULT;
    set_tropism_defaults();
}

void read_configuration_values() {
    set_configuration_defaults();
    FileOpen how;
    FILE* f = open_regular_file("torva.rc", &how);
    if (!f) {
        if (how == FileOpen::NotRegular) report(LineKind::Error, "torva.rc is not a regular file: not read.");
        report(LineKind::Note, "No configuration file!");
    } else {
        config_loaded = 1;
        config_bytes_left = CONFIG_BYTE_LIMIT;
        read_file(f);
        std::fclose(f);
    }
    // Each entry of the hash tables stands for one entry in all three.
    refuse_size(&tt_entries, TT_ENTRIES_DEFAULT, "Hash table size",
                2 * sizeof(HashEntry) + sizeof(QuiesceEntry));
    refuse_size(&ecache_entries, ECACHE_ENTRIES_DEFAULT, "Eval cache size", sizeof(EvalCacheEntry));
    // The proof-number arena is allocated per run and bounds itself.
    refuse_size(&pn_node_capacity, PN_NODE_CAPACITY_DEFAULT, "Proof-number node capacity", 0);
}

namespace {

void build_configured_tables() {
    build_tropism_tables();
    alloc_hash_tables();
    alloc_eval_cache();
}

}  // namespace

void read_configuration() {
    read_configuration_values();
    build_configured_tables();
}

void use_default_configuration() {
    set_configuration_defaults();
    build_configured_tables();
}
