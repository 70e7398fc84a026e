/*
 * Holds the one phase value shared program-wide, starting as the opening.
 */
#include "eval/phase.h"

int game_phase = Opening;
