// The time control and the two clocks as the interface reports them.
#pragma once

extern long engine_time;        // centiseconds
extern long opponent_time;      // centiseconds
extern long moves_per_control;  // 0 = the whole game is one period
extern long control_minutes;
extern long control_seconds;
extern long increment;          // seconds
extern int fixed_move_time;     // centiseconds, 0 = off
extern int time_surplus;        // centiseconds

// The commands; line is the lowercased command line.
void time_command(const char* line);
void otim_command(const char* line);
void level_command(const char* line);
void st_command(const char* line);
