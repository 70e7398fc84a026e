#include "eval/tropism.h"

#include <cstdlib>
#include <cstring>

#include "board/position.h"

float tropism_scale = TROPISM_SCALE_DEFAULT;
int hand_scaled_tropism = HAND_SCALED_TROPISM_DEFAULT;
int tropism_distance_table[TROPISM_KINDS][9];
int king_attack_table[15][9];
uint8_t tropism_table[TROPISM_KINDS][144][144];

namespace {

// Distances 0 and 8 never occur between a piece and a king on the board;
// they hold a marker that torva.rc cannot change.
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

}  // namespace

void set_tropism_defaults() {
    tropism_scale = TROPISM_SCALE_DEFAULT;
    hand_scaled_tropism = HAND_SCALED_TROPISM_DEFAULT;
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
