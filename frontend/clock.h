// The clock and time-control commands: they read the interface's numbers
// into the clock state that the time allocation owns.
#pragma once

// The commands; line is the lowercased command line.
void time_command(const char* line);
void otim_command(const char* line);
void level_command(const char* line);
void st_command(const char* line);
