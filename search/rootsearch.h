// The root of the search: one pass over the root moves, and the aspiration
// windows the iterations run those passes with.
#pragma once

#include "board/types.h"
#include "search/context.h"

// The state of the root, kept between the passes of one think (and read by
// the output and the front end), and the root choice are the context's
// (search/context.h).

// Root moves the search leaves out (moves another search proved to lose),
// or none: set by the caller for one think, never to every legal move; the
// helper threads leave out the same.
using RootMoveSkip = bool (*)(const Move&);
extern RootMoveSkip root_move_skipped;

// One pass over the root moves; leaves its score in the context's
// root_best_score and may set game_result (no legal move, repetition,
// fifty-move rule; not in a helper).
Move root_search(Position& pos, SearchContext& c, int alpha, int beta, int depth);

// Each search context has its own root choice: the helpers take the named
// moves from the engine's own context and find no further lines.
extern int root_lines;  // lines an iteration finds, 1 to MAX_ROOT_LINES
// Named or not, and not the first move of a line already found.
bool root_move_allowed(const RootChoice& choice, const Move& m);
// Moves were named or more than one line is wanted: the answer is the
// alpha-beta search's (no book move, no proof-number search).
bool root_choice_set(const RootChoice& choice);
// After an iteration has settled its line (first_move and row 1 of the
// principal variation): the iteration's further lines, one full-window root pass
// each, printed as they are found. Ends early at an abort or when no move
// is left; row 1 and the root's best score and index are left as the first
// line gave them.
void search_further_lines(Position& pos, SearchContext& c, int depth, const Move& first_move);

// The aspiration windows of one iteration: a narrow window around the last
// score, widened only after a fail. The driver runs root passes with the
// windows it is given until aspiration_next says the iteration is settled.
struct Aspiration {
    int last;       // the previous iteration's score
    int narrow;     // half-width of the first window
    int wide;       // width of the re-search windows
    int stage;      // which pass comes next
    int first_score;
    int fail;       // the score could not be settled: do not accept it
    int alpha;      // window of the next root pass
    int beta;
};
// Sets the first window around last for the current variant.
void aspiration_start(Aspiration& a, int last, int variant_code);
// Given the score of the pass just run and whether it was aborted: 1 and the
// next window in a.alpha/a.beta when another pass is needed, else 0.
int aspiration_next(Aspiration& a, int score, int aborted);
