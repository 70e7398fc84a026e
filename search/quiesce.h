// The capture search at the leaves of the alpha-beta search.
#pragma once

#include "search/context.h"

// Score from the side to move's view, over the captures (and promotion pushes).
// 50000 means the side to move can take the enemy king: the move that led
// here was illegal.
int quiesce(Position& pos, SearchContext& c, int alpha, int beta, int qdepth);
