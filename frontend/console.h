// The console and xboard reporter: every line the core reports, printed on
// standard output in the console's and xboard's text.
#pragma once

#include "board/report.h"

// The console's reporter (installed at start-up, and by the test program).
Reporter& console_reporter();

// The console's and xboard's output and input: installs the console
// reporter and the console's input poll (frontend/input.h). UCI mode
// installs its own pair when it starts.
void use_console_io();
