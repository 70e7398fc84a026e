// Front-end state that the lower layers read or reset. A leaf header: it
// includes nothing of the front end, so board, search and eval may use it.
#pragma once

extern int xboard_mode;        // protocol mode, never cleared
extern int post_mode;          // thinking output
extern int analyze_mode;
extern int background_search;  // a ponder or analysis search is running
extern int engine_side;        // encoded like white_to_move
extern int force_mode;
extern int edit_mode;
extern int game_result;        // a GameResult

// Bughouse partner state that the search and the command loop read.
extern int has_partner;
extern int sit_mode;
extern int fast_mode;
extern int partner_dead;
extern int partner_waits_piece;
