// Torva: start-up in its fixed order, then the command loop, which never
// returns (quit, exit and the end of input end the process).
#include "board/position.h"
#include "board/state.h"
#include "book/binbook.h"
#include "book/learn.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/display.h"
#include "frontend/loop.h"
#include "proof/pnsearch.h"

int main() {
    read_configuration();     // tables allocated before anything else runs
    init_zobrist();
    select_normal_chess();
    report_text_book();
    open_learn_files();
    print_banner();
    set_up_first_game();      // start position, its keys, empty tables
    reset_front_end_state();
    make_io_unbuffered();
    run_command_loop();
}
