/*
 * Defines the shared settings with their start values: mode flags zero, game in progress, opening
 * phase, and a book line of 0 plies, below BOOK_PLY_LIMIT, so the books may be consulted.
 */
#include "board/state.h"

#include "board/types.h"

int xboard_mode = 0;
int post_mode = 0;
int analyze_mode = 0;
int background_search = 0;
int engine_side = 0;
int force_mode = 0;
int edit_mode = 0;
int game_result = InProgress;

int has_partner = 0;
int sit_mode = 0;
int fast_mode = 0;
int partner_dead = 0;
int partner_waits_piece = 0;

int drop_reduction = DROP_REDUCTION_DEFAULT;
int unsafe_drop_pruning = UNSAFE_DROP_PRUNING_DEFAULT;
int material_razoring = MATERIAL_RAZORING_DEFAULT;

int game_phase = Opening;

char book_line[BOOK_LINE_SIZE];
int book_line_plies = 0;
uint32_t book_learn_key = 0;
