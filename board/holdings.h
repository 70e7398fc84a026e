// The hand of crazyhouse and bughouse.
#pragma once

// Replaces both hands from "holding [white] [black]".
void parse_holding_command(const char* line);
void hand_add(int piece, int hand);
void hand_remove(int piece, int hand);
