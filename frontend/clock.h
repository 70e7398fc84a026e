// The clock and time-control commands: they read the interface's numbers
// into the time manager's limits.
#pragma once

#include "search/timecontrol.h"

// The level as the last level command gave it (a value that cannot be read
// stays as it was): moves per control (0: the whole game is one period),
// the base time in minutes and seconds, the increment in whole seconds.
struct Level {
    long moves = MOVES_PER_CONTROL_DEFAULT;
    long minutes = CONTROL_MINUTES_DEFAULT;
    long seconds = 0;
    long increment = 0;
};
const Level& current_level();
// The level a fresh engine starts from (the limits are the time manager's
// to reset).
void reset_level();

// The commands; line is the lowercased command line.
void time_command(const char* line);
void otim_command(const char* line);
void level_command(const char* line);
void st_command(const char* line);
