#include "board/notation.h"

void format_coord(char* out, const Move&) { out[0] = 0; }
void format_san(char* out, const Move&) { out[0] = 0; }
int looks_like_move(const char*) { return 0; }
int match_input_move(const char*, Move*) { return 0; }
