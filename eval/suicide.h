// The evaluation of suicide and giveaway: the running material balance and
// one centralisation table. Returns the side to move's view.
#pragma once

int evaluate_suicide();
