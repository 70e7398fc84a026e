#include "search/input.h"

int input_pending() { return 0; }
