#include "frontend/clock.h"

long engine_time = 30000;
long opponent_time = 0;
long moves_per_control = 40;
long control_minutes = 5;
long control_seconds = 0;
long increment = 0;
int fixed_move_time = 0;
int time_surplus = 0;

void time_command(const char*) {}
void otim_command(const char*) {}
void level_command(const char*) {}
void st_command(const char*) {}
