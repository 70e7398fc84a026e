/*
 * Fills the crazyhouse king-safety tables in two steps: defaults are copied from the classic
 * weights, then the distance entries are spread over pairs of board cells. The tables start out
 * zeroed, so set_tropism_defaults has to run before build_tropism_tables, and a later change to
 * the distances shows only after another build.
 */
#include "eval/tropism.h"

#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "eval/weights_classic.h"

float tropism_scale = TROPISM_SCALE_DEFAULT;
int hand_scaled_tropism = HAND_SCALED_TROPISM_DEFAULT;
int tropism_distance_table[TROPISM_KINDS][9];
int king_attack_table[15][9];
uint8_t tropism_table[TROPISM_KINDS][144][144];

// The built-in values are the classic weight set's.
static_assert(sizeof tropism_distance_table == sizeof CLASSIC_WEIGHTS.crazyhouse.tropism);
static_assert(sizeof king_attack_table == sizeof CLASSIC_WEIGHTS.crazyhouse.king_attack);

void set_tropism_defaults() {
    tropism_scale = TROPISM_SCALE_DEFAULT;
    hand_scaled_tropism = HAND_SCALED_TROPISM_DEFAULT;
    std::memcpy(tropism_distance_table, CLASSIC_WEIGHTS.crazyhouse.tropism, sizeof tropism_distance_table);
    std::memcpy(king_attack_table, CLASSIC_WEIGHTS.crazyhouse.king_attack, sizeof king_attack_table);
}

void build_tropism_tables() {
    for (int a = 0; a < BOARD_CELLS; ++a)
        for (int b = 0; b < BOARD_CELLS; ++b) {
            int df = std::abs(file_of[a] - file_of[b]);
            int dr = std::abs(rank_of[a] - rank_of[b]);
            // The larger difference counts, as a king walks: two files and five ranks apart give
            // 5.
            int d = df > dr ? df : dr;
            for (int k = 0; k < TROPISM_KINDS; ++k)
                tropism_table[k][a][b] = static_cast<uint8_t>(tropism_distance_table[k][d] & 0xff);
        }
}
