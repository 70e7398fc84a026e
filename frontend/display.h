// The console face of the engine: banner, board diagram and help screen.
#pragma once

#include <cstdio>

void print_banner();
// An odd orientation shows White at the bottom, an even one turns the board
// so Black is at the bottom.
void print_board(FILE* out, int orientation);
void print_help();
// The licence's disclaimer of warranty and limitation of liability, and its
// terms for copying verbatim; each section ends with a blank line.
void print_warranty();
void print_distribution();
