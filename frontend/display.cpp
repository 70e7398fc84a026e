/*
 * Holds the fixed texts of the console and prints them on standard output. The help screen is
 * built from a table of lines between two rules, while the licence sections are single long
 * strings printed whole. The print functions take no input and change no engine state, so they can
 * be called in any order.
 */
#include "frontend/display.h"

#include <cstdio>

namespace {

constexpr const char* HELP_RULE = "-------------------------------------------------";

// One entry per printed line, without a line feed, since print_help adds it; "level" therefore
// spreads over five entries. This is display text only: adding an entry here creates no command,
// and a changed command needs its line updated by hand.
constexpr const char* help_lines[] = {
    "diagram/d:    toggle diagram display",
    "exit/quit:    terminate Torva",
    "go:           make Torva play the side to move",
    "new:          start a new game",
    "level <x>:    the xboard style command to set time",
    "  <x> should be in the form: <a> <b> <c> where:",
    "  a -> moves to TC (0 if using an ICS style TC)",
    "  b -> minutes per game",
    "  c -> increment in seconds",
    "nodes:        outputs the number of nodes searched",
    "nps:          outputs Torva's NPS in search",
    "perft <x>:    compute raw nodes to depth x",
    "post:         toggles thinking output",
    "xboard:       put Torva into xboard mode",
    "test:         run an EPD testsuite",
    "speed:        test movegen and evaluation speed",
    "warranty:     show warranty details",
    "distribution: show distribution details",
    "proof:        try to prove or disprove the current pos",
};

// Sections of the licence (GPL version 3) that the warranty and
// distribution commands show.
constexpr const char* LICENCE_VERBATIM_COPIES =
    "  4. Conveying Verbatim Copies.\n"
    "\n"
    "  You may convey verbatim copies of the Program's source code as you\n"
    "receive it, in any medium, provided that you conspicuously and\n"
    "appropriately publish on each copy an appropriate copyright notice;\n"
    "keep intact all notices stating that this License and any\n"
    "non-permissive terms added in accord with section 7 apply to the code;\n"
    "keep intact all notices of the absence of any warranty; and give all\n"
    "recipients a copy of this License along with the Program.\n"
    "\n"
    "  You may charge any price or no price for each copy that you convey,\n"
    "and you may offer support or warranty protection for a fee.\n";

// The adjacent literals join into one string, so each line carries its own "\n"; leaving one out
// would run two lines of the licence together.
constexpr const char* LICENCE_NO_WARRANTY =
    "  15. Disclaimer of Warranty.\n"
    "\n"
    "  THERE IS NO WARRANTY FOR THE PROGRAM, TO THE EXTENT PERMITTED BY\n"
    "APPLICABLE LAW.  EXCEPT WHEN OTHERWISE STATED IN WRITING THE COPYRIGHT\n"
    "HOLDERS AND/OR OTHER PARTIES PROVIDE THE PROGRAM \"AS IS\" WITHOUT WARRANTY\n"
    "OF ANY KIND, EITHER EXPRESSED OR IMPLIED, INCLUDING, BUT NOT LIMITED TO,\n"
    "THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR\n"
    "PURPOSE.  THE ENTIRE RISK AS TO THE QUALITY AND PERFORMANCE OF THE PROGRAM\n"
    "IS WITH YOU.  SHOULD THE PROGRAM PROVE DEFECTIVE, YOU ASSUME THE COST OF\n"
    "ALL NECESSARY SERVICING, REPAIR OR CORRECTION.\n";

constexpr const char* LICENCE_NO_LIABILITY =
    "  16. Limitation of Liability.\n"
    "\n"
    "  IN NO EVENT UNLESS REQUIRED BY APPLICABLE LAW OR AGREED TO IN WRITING\n"
    "WILL ANY COPYRIGHT HOLDER, OR ANY OTHER PARTY WHO MODIFIES AND/OR CONVEYS\n"
    "THE PROGRAM AS PERMITTED ABOVE, BE LIABLE TO YOU FOR DAMAGES, INCLUDING ANY\n"
    "GENERAL, SPECIAL, INCIDENTAL OR CONSEQUENTIAL DAMAGES ARISING OUT OF THE\n"
    "USE OR INABILITY TO USE THE PROGRAM (INCLUDING BUT NOT LIMITED TO LOSS OF\n"
    "DATA OR DATA BEING RENDERED INACCURATE OR LOSSES SUSTAINED BY YOU OR THIRD\n"
    "PARTIES OR A FAILURE OF THE PROGRAM TO OPERATE WITH ANY OTHER PROGRAMS),\n"
    "EVEN IF SUCH HOLDER OR OTHER PARTY HAS BEEN ADVISED OF THE POSSIBILITY OF\n"
    "SUCH DAMAGES.\n";

}  // namespace

// fputs adds no line feed of its own, unlike puts. Of the six at the end, the first closes the
// version line and the other five leave blank lines below it.
void print_banner() {
    std::fputs("\nTorva version 8.5.1.Quill.2\n\n\n\n\n\n", stdout);
}

void print_help() {
    std::printf("\n%s\n\n", HELP_RULE);
    // The loop takes its length from the array, so a new help line needs no count changed.
    for (const char* line : help_lines) std::printf("%s\n", line);
    std::printf("\n%s\n\n", HELP_RULE);
}

// Each section already ends its last line with a line feed; the one in the format then makes the
// blank line that separates section 15 from section 16.
void print_warranty() {
    std::printf("%s\n", LICENCE_NO_WARRANTY);
    std::printf("%s\n", LICENCE_NO_LIABILITY);
}

void print_distribution() { std::printf("%s\n", LICENCE_VERBATIM_COPIES); }
