// Engine-wide settings and game state that every layer may read: the mode
// flags the front end sets, the search switches the configuration sets, the
// game result, the game phase and the opening-book line. A leaf header: the
// units that own the commands and the books change these values, the board
// and the searches only read or reset them.
#pragma once

#include <cstdint>

// ---- Mode flags -----------------------------------------------------------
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

// ---- Search switches (torva.rc) --------------------------------------------
inline constexpr int DROP_REDUCTION_DEFAULT = 1;
inline constexpr int UNSAFE_DROP_PRUNING_DEFAULT = 0;
inline constexpr int MATERIAL_RAZORING_DEFAULT = 1;
extern int drop_reduction;
extern int unsafe_drop_pruning;
extern int material_razoring;

// ---- Game phase -----------------------------------------------------------
// Chosen before each search; a new game starts in the opening.
enum GamePhase : int { Opening = 0, Middlegame = 1, Endgame = 2 };
extern int game_phase;

// ---- Opening-book line ----------------------------------------------------
// The moves played so far from the start position and the key of the book
// position to learn from; a new position resets them.
inline constexpr int BOOK_LINE_SIZE = 256;
// Below this many plies the books are consulted.
inline constexpr int BOOK_PLY_LIMIT = 40;
// A line that count never reaches ends the book for the rest of the game
// (set when a new position is set up or the book is switched off).
inline constexpr int NO_BOOK_PLIES = 50;
extern char book_line[BOOK_LINE_SIZE];  // coordinate moves, no separator
extern int book_line_plies;
extern uint32_t book_learn_key;
