// The capture search at the leaves of the alpha-beta search.
#pragma once

#include "search/context.h"

// Score from the side to move's view, over the captures (and promotion pushes).
// 50000 means the side to move can take the enemy king: the move that led
// here was illegal.
int quiesce(Position& pos, SearchContext& c, int alpha, int beta, int qdepth);

// Suicide and losers (strong style): the leaf search over compulsory
// captures. A side that must capture cannot stand pat, so every capture is
// searched until a side is free to move quietly (then the losing-game
// evaluation scores it) or qdepth runs out.
int losing_quiesce(Position& pos, SearchContext& c, int alpha, int beta, int qdepth);
