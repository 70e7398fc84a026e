// The protocol's command table: one ordered list of words, walked top to
// bottom, the first match running its handler.
#pragma once

// line is already lowercased unless it contains "setboard".
void run_command(const char* line);
// Start-up values of the commands' own state.
void reset_command_state();
