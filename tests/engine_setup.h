// Start-up steps that tests of the search and the front end share: the
// tables and the keys, as the engine makes them before its first command,
// and the whole fresh engine that every test of torva_tests starts from.
#pragma once

#include <gtest/gtest.h>

#include "board/position.h"
#include "book/learn.h"
#include "eval/cache.h"
#include "eval/tropism.h"
#include "frontend/config.h"
#include "frontend/console.h"
#include "frontend/loop.h"
#include "partner/partnerplay.h"
#include "partner/ptell.h"
#include "proof/pnsearch.h"
#include "search/context.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/style.h"
#include "search/threads.h"

inline void prepare_engine_tables(Position& pos) {
    alloc_hash_tables();
    alloc_eval_cache();
    init_zobrist(pos);
}

// The engine as start-up leaves it before its first command, without a
// torva.rc: default configuration and tables of its sizes, normal chess
// from the initial position with an empty game record, the front end's,
// the clocks' and the partner's start state, the classic style on one
// thread, no learn file open. tests/main.cpp builds it before every test, so that no test
// reads what an earlier one left behind; a test sets up the rest itself.
inline void fresh_engine_state(Position& pos) {
    close_learn_files();
    pn_arena_close();
    set_configuration_defaults();
    build_tropism_tables();
    use_console_io();
    testing::internal::CaptureStdout();  // the allocation report
    prepare_engine_tables(pos);
    testing::internal::GetCapturedStdout();
    select_style(StyleName::Classic);
    // One thread, and no helper of an earlier search counted in the nodes.
    set_requested_threads(1);
    { HelperThreads none(game_position(), 0); }
    select_normal_chess();
    set_up_first_game();
    reset_front_end_state();
    reset_partner_state();
    reset_partner_reevaluation();
    clear_eval_cache();
    // A fresh context for the engine's own search (its statistics counted
    // from zero with the evaluation cache's).
    own_context() = SearchContext{};
    reset_search_stats(own_context());
}
