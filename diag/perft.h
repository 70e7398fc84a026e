// Perft: counts the nodes of the legal move tree below the current position.
#pragma once

#include "board/types.h"

// Running count of legal moves at every ply of the walk (the command prints it).
extern long perft_count;
// Depth of the perft command, kept between commands when none is given.
inline constexpr int PERFT_DEPTH_DEFAULT = 4;
extern int perft_depth;

// Adds the legal moves of every ply from here down to depth to perft_count.
void perft(Position& pos, int depth);
// The whole "perft [depth]" command: reads the depth from offset 6, walks and
// prints "Raw nodes for depth %d: %ld".
void perft_command(Position& pos, const char* line);
