#include "frontend/config.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "search/hash.h"

int config_loaded = 0;
int pn_node_capacity = PN_NODE_CAPACITY_DEFAULT;
float tropism_scale = 1.0f;
int hand_scaled_tropism = 1;
int drop_reduction = 1;
int unsafe_drop_pruning = 0;
int learn_on_result = 0;
int material_razoring = 1;
int tropism_distance_table[TROPISM_KINDS][9];
int king_attack_table[15][9];
uint8_t tropism_table[TROPISM_KINDS][144][144];

namespace {

// Distances 0 and 8 never occur between a piece and a king on the board;
// they hold a marker that the file cannot change.
constexpr int NO_DISTANCE = 9999;

constexpr int default_tropism_distance[TROPISM_KINDS][9] = {
    {NO_DISTANCE, 40, 20, 10, 3, 1, 1, 0, NO_DISTANCE},    // pawn
    {NO_DISTANCE, 50, 25, 15, 5, 2, 2, 2, NO_DISTANCE},    // bishop
    {NO_DISTANCE, 50, 70, 35, 10, 2, 1, 0, NO_DISTANCE},   // knight
    {NO_DISTANCE, 50, 40, 15, 5, 1, 1, 0, NO_DISTANCE},    // rook
    {NO_DISTANCE, 100, 60, 20, 5, 2, 0, 0, NO_DISTANCE},   // queen
};

constexpr int default_king_attack[15][9] = {
    {-5, 5, 10, 15, 50, 80, 150, 170, 200},
    {-5, 15, 20, 35, 70, 150, 200, 200, 250},
    {-5, 15, 30, 40, 100, 200, 300, 300, 300},
    {-10, 20, 40, 60, 120, 230, 350, 350, 400},
    {-10, 30, 50, 80, 150, 300, 400, 400, 500},
    {-10, 35, 60, 100, 200, 320, 450, 450, 550},
    {-10, 40, 70, 110, 210, 330, 500, 500, 600},
    {-10, 45, 75, 125, 215, 340, 500, 600, 700},
    {-10, 60, 90, 130, 240, 350, 550, 650, 700},
    {-15, 60, 95, 145, 260, 350, 550, 650, 750},
    {-15, 65, 100, 150, 270, 350, 550, 650, 750},
    {-15, 65, 110, 160, 280, 400, 600, 700, 800},
    {-20, 70, 115, 165, 290, 400, 650, 750, 850},
    {-20, 80, 120, 170, 300, 450, 700, 800, 900},
    {-20, 85, 125, 175, 310, 450, 750, 850, 950},
};

// Table values from the file are kept within this bound, so that the
// evaluation's sums of them can never overflow.
constexpr int TABLE_VALUE_LIMIT = 100000;

constexpr int LINE_BUFFER = 256;

// One line of the file at a time, at most 255 characters of it; the rest of
// an overlong line is dropped so that it cannot pose as the next value.
bool read_line(FILE* f, char* line) {
    int c = std::fgetc(f);
    if (c == EOF) return false;
    int n = 0;
    for (; c != EOF && c != '\n'; c = std::fgetc(f))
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
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    s = end;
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

// A table of no entries cannot be indexed; such a size falls back to the
// default with a word to the user.
void refuse_size(int* size, int fallback, const char* what) {
    if (*size > 0) return;
    std::printf("%s %d refused, using %d.\n", what, *size, fallback);
    *size = fallback;
}

}  // namespace

void set_configuration_defaults() {
    config_loaded = 0;
    tt_entries = TT_ENTRIES_DEFAULT;
    ecache_entries = ECACHE_ENTRIES_DEFAULT;
    pn_node_capacity = PN_NODE_CAPACITY_DEFAULT;
    tropism_scale = 1.0f;
    hand_scaled_tropism = 1;
    drop_reduction = 1;
    unsafe_drop_pruning = 0;
    learn_on_result = 0;
    material_razoring = 1;
    std::memcpy(tropism_distance_table, default_tropism_distance, sizeof tropism_distance_table);
    std::memcpy(king_attack_table, default_king_attack, sizeof king_attack_table);
}

void build_tropism_tables() {
    for (int a = 0; a < BOARD_CELLS; ++a)
        for (int b = 0; b < BOARD_CELLS; ++b) {
            int df = std::abs(file_of[a] - file_of[b]);
            int dr = std::abs(rank_of[a] - rank_of[b]);
            int d = df > dr ? df : dr;
            for (int k = 0; k < TROPISM_KINDS; ++k)
                tropism_table[k][a][b] = static_cast<uint8_t>(tropism_distance_table[k][d] & 0xff);
        }
}

void read_configuration() {
    set_configuration_defaults();
    FILE* f = std::fopen("torva.rc", "r");
    if (!f) {
        std::printf("No configuration file!\n");
    } else {
        config_loaded = 1;
        read_file(f);
        std::fclose(f);
    }
    refuse_size(&tt_entries, TT_ENTRIES_DEFAULT, "Hash table size");
    refuse_size(&ecache_entries, ECACHE_ENTRIES_DEFAULT, "Eval cache size");
    refuse_size(&pn_node_capacity, PN_NODE_CAPACITY_DEFAULT, "Proof-number node capacity");
    build_tropism_tables();
    alloc_hash_tables();
    alloc_eval_cache();
}
