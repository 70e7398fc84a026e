/*
 * Defines the shared front-end flags: game_result starts as InProgress, all the others as 0.
 */
#include "frontend/flags.h"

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
