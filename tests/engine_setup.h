// Start-up steps that tests of the search and the front end share: the
// tables and the keys, as the engine makes them before its first command,
// and the whole fresh engine that every test of torva_tests starts from.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "board/state.h"
#include "book/learn.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/console.h"
#include "frontend/loop.h"
#include "partner/partnerplay.h"
#include "play/think.h"
#include "partner/ptell.h"
#include "proof/dfpn.h"
#include "proof/pnsearch.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/style.h"
#include "search/threads.h"
#include "search/timecontrol.h"

inline void prepare_engine_tables(Position& pos) {
    alloc_hash_tables();
    alloc_eval_cache();
    init_zobrist(pos);
}

// The engine as start-up leaves it before its first command, without a
// torva.rc, books or learn files (frontend/loop.h, start_engine: the same
// construction main() runs), with the console's reporter and the command
// line's defaults: the classic style on one thread, the proof table's
// default size. tests/main.cpp builds
// it before every test, so that no test reads what an earlier one left
// behind; a test builds the rest it needs itself.
inline void fresh_engine_state() {
    select_style(StyleName::Classic);
    set_requested_threads(1);
    dfpn_table_megabytes = 0;
    use_console_io();
    testing::internal::CaptureStdout();  // the allocation report
    start_engine(StartFiles::None);
    testing::internal::GetCapturedStdout();
}

// The engine's move in pos on one second a move, out of the book, from the
// root of the line; out gets what it printed.
inline Move think_one_second(Position& pos, std::string& out) {
    pos.ply = 0;
    time_manager.limits.move_time = 100;
    time_manager.limits.moves_to_go = 0;
    book_line_plies = BOOK_PLY_LIMIT;
    testing::internal::CaptureStdout();
    const Move m = think(pos);
    out = testing::internal::GetCapturedStdout();
    pos.ply = 0;
    return m;
}
