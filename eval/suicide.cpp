/*
 * Scores positions for suicide chess and for the losing games, where having fewer pieces is
 * better. One path adds centre placement to the material balance and keeps the result in the
 * evaluation cache. The other counts pieces left and moves available, then either blends two tuned
 * weight sets by how empty the board is or, with no weights installed, uses a plain piece count.
 * Scores are built in White's view and turned to the side to move's on return.
 */
#include "eval/suicide.h"

#include "board/movegen.h"
#include "board/position.h"
#include "board/types.h"
#include "eval/cache.h"
#include "board/bitboard.h"
#include "eval/square_tables.h"

namespace {

// One table for every piece of both colours (it is symmetric).
constexpr MailboxTable centre_table = white_view({
    -20, -10, -10, -10, -10, -10, -10, -20,
    -10, 0, 3, 5, 5, 3, 0, -10,
    -10, 0, 15, 15, 15, 15, 0, -10,
    -10, 0, 15, 30, 30, 15, 0, -10,
    -10, 0, 15, 30, 30, 15, 0, -10,
    -10, 0, 15, 15, 15, 15, 0, -10,
    -10, 0, 3, 5, 5, 3, 0, -10,
    -20, -10, -10, -10, -10, -10, -10, -20,
});

// Kings already weigh 1000 each in the material balance; their square
// counts only half.
int suicide_score(Position& pos) {
    int score = pos.material;
    for_each_piece(pos, [&](int sq) {
        int p = pos.board[sq];
        int value = centre_table[sq];
        if (is_king(p)) value >>= 1;  // arithmetic: -5 becomes -3
        score += is_white_piece(p) ? value : -value;
    });
    return score;
}

}  // namespace

int evaluate_suicide(Position& pos) {
    int score;
    // The cache holds White's view, so hits and misses alike are converted only at the return.
    if (!eval_cache_probe(pos, &score)) {
        score = suicide_score(pos);
        eval_cache_store(pos, score);
    }
    return side_to_move_view(pos, score);
}

namespace {

constexpr int LOSING_GAME_PIECE = 100;
constexpr int BARE_KING_SCORE = 30000;

int pieces_to_lose(Position& pos, int colour) {
    SquareSet s = pos.colour_squares[colour];
    // In Losers the king is not a piece to shed, so a bare king counts as 0.
    if (variant == Losers) s &= ~pos.piece_sets[colour == 0 ? WhiteKing : BlackKing];
    return __builtin_popcountll(s);
}

// Moves the side (1 White, 0 Black) could make if it were to move, the
// captures alone when it has one (pseudo-legal: legality is the search's).
int choices_of(Position& pos, int white) {
    // Move generation works through fields of the position, so they are saved here and put back
    // below; otherwise an evaluation would disturb the caller's state.
    const int saved_side = pos.white_to_move, saved_ep = pos.ep_square;
    const int saved_count = pos.gen_count, saved_king = pos.king_capture_found;
    const int saved_forced = pos.captures_forced;
    // The en passant square belongs to the side really to move and must not offer the other side a
    // capture.
    if (white != pos.white_to_move) pos.ep_square = 0;
    pos.white_to_move = white;
    MoveList list;
    generate_moves(pos, list);
    int n = pos.gen_count;
    // Losers counts captures here: 30 moves with 2 captures among them give 2 choices.
    if (variant == Losers) {
        int captures = 0;
        for (int i = 0; i < n; ++i) captures += list[i].captured != Empty;
        if (captures > 0) n = captures;
    }
    pos.white_to_move = saved_side;
    pos.ep_square = saved_ep;
    pos.gen_count = saved_count;
    pos.king_capture_found = saved_king;
    pos.captures_forced = saved_forced;
    return n;
}

}  // namespace

int losing_game_mobility_weight = 0;
int losing_game_piece_weight = LOSING_GAME_PIECE;
// Indexed by variant == Losers; a null entry selects the plain piece count.
const LosingGameWeights* losing_game_weights[2] = {nullptr, nullptr};

void losing_game_terms(Position& pos, LosingGameTerms* t) {
    *t = LosingGameTerms{};
    t->left = pieces_to_lose(pos, 0) - pieces_to_lose(pos, 1);
    t->mobility = choices_of(pos, 1) - choices_of(pos, 0);
    constexpr int kinds[LosingGameTerms::KINDS] = {WhitePawn, WhiteKnight, WhiteBishop, WhiteRook, WhiteQueen,
                                                   WhiteKing};
    // Each black piece set directly follows its white one, hence the + 1.
    for (int k = 0; k < LosingGameTerms::KINDS; ++k)
        t->kinds[k] = __builtin_popcountll(pos.piece_sets[kinds[k]]) -
                      __builtin_popcountll(pos.piece_sets[kinds[k] + 1]);
    // Ranks gained by each side's pawns (bit index / 8 is the rank).
    for (SquareSet s = pos.piece_sets[WhitePawn]; s; s &= s - 1) t->pawn_ranks += lowest_bit(s) / 8 - 1;
    // Black pawns start on rank index 6: one on index 4 has gained 2, while a white pawn there has
    // gained 3.
    for (SquareSet s = pos.piece_sets[BlackPawn]; s; s &= s - 1) t->pawn_ranks -= 6 - lowest_bit(s) / 8;
    t->white_to_move = pos.white_to_move ? 1 : -1;
}

int losing_game_lateness(Position& pos) {
    const int on_board = __builtin_popcountll(pos.colour_squares[0] | pos.colour_squares[1]);
    // Clamped at 0 so that neither blend weight goes negative.
    return on_board >= LOSING_GAME_LATE_MAX ? 0 : LOSING_GAME_LATE_MAX - on_board;
}

namespace {

int weighted_sum(const LosingGamePhaseWeights& w, const LosingGameTerms& t) {
    int sum = w.mobility * t.mobility + w.pawn_ranks * t.pawn_ranks + w.tempo * t.white_to_move;
    for (int k = 0; k < LosingGameTerms::KINDS; ++k) sum += w.kinds[k] * t.kinds[k];
    return sum;
}

}  // namespace

int evaluate_losing_game(Position& pos) {
    const int white_left = pieces_to_lose(pos, 0), black_left = pieces_to_lose(pos, 1);
    // Losers: a bare king has won (suicide: a side without pieces has no
    // move, which the search scores).
    if (white_left == 0 || black_left == 0)
        return side_to_move_view(pos, white_left == 0 ? BARE_KING_SCORE : -BARE_KING_SCORE);
    const LosingGameWeights* w = losing_game_weights[variant == Losers];
    if (w) {
        LosingGameTerms t;
        losing_game_terms(pos, &t);
        const int late = losing_game_lateness(pos);
        // Lateness 0 uses the full set alone, and the maximum would use the empty set alone.
        const int white_view = (weighted_sum(w->full, t) * (LOSING_GAME_LATE_MAX - late) +
                                weighted_sum(w->empty, t) * late) /
                               LOSING_GAME_LATE_MAX;
        return side_to_move_view(pos, white_view);
    }
    // By default, White with 5 left against 8 scores 100 * 3 = 300.
    int white_view = losing_game_piece_weight * (black_left - white_left);
    // A zero weight spares two move generations.
    if (losing_game_mobility_weight != 0)
        white_view += losing_game_mobility_weight * (choices_of(pos, 1) - choices_of(pos, 0));
    return side_to_move_view(pos, white_view);
}
