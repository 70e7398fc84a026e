// The console face of the engine: banner, help screen and licence texts
// (the board diagram is board/diagram).
#pragma once

#include <cstdio>

void print_banner();
void print_help();
// The licence's disclaimer of warranty and limitation of liability, and its
// terms for copying verbatim; each section ends with a blank line.
void print_warranty();
void print_distribution();
