#include "search/think.h"

Move think() { return null_move; }
