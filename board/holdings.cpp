#include "board/holdings.h"

void parse_holding_command(const char*) {}
void hand_add(int, int) {}
void hand_remove(int, int) {}
