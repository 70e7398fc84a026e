#include "search/search.h"

#include <cstdlib>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/state.h"
#include "eval/evaluate.h"
#include "search/hash.h"
#include "search/input.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/timecontrol.h"

int iteration_depth = 1;
int abort_search = 0;
Move pv_table[MAX_PLY][MAX_PLY];
int pv_length[MAX_PLY];
Move search_path[MAX_PLY];

namespace {

constexpr uint32_t NULL_MOVE_KEY = 0xdeadbeef;
// Beyond this ply no extension is granted.
constexpr int EXTENSION_PLY_LIMIT = 41;
// A null-move reply this bad means the side to move is being mated.
constexpr int MATE_THREAT = -999900;

// Piece classes for the recapture extension: pawn 1, minor 2, rook 3,
// queen 4, king 5; nothing captured 0. A ply never reached by a real move
// still holds a zero move, whose OffBoard "capture" is no capture.
constexpr int capture_class[PIECE_CODES] = {0, 1, 1, 2, 2, 5, 5, 3, 3, 4, 4, 2, 2, 0};

int side_material() { return white_to_move ? material : -material; }

// The null move's reply depth: normal chess reduces more as depth grows.
int null_move_depth(int depth) {
    if (variant == Normal) {
        if (depth > 11) return depth - 5;
        if (depth > 6) return depth - 4;
        return depth - 3;
    }
    return depth > 3 ? depth - 3 : depth - 2;
}

bool drop_variant() { return variant == Crazyhouse || variant == Bughouse; }

// The 50000 a quiescence child reports for an illegal position comes back
// negated; such a move is never taken as the best.
constexpr int ILLEGAL_CHILD = -KING_CAPTURE_SCORE;

void record_line_key() {
    int index = game_ply + ply - 1;
    if (index >= 0 && index < MAX_GAME_PLY) hash_history[index] = hash_key;
}

}  // namespace

int search_must_stop() {
    if (input_pending() && !fast_mode) return 1;
    return elapsed_cs() >= allotted_time;
}

void extend_pv(int at_ply, const Move& move) {
    pv_table[at_ply][at_ply] = move;
    int child_length = pv_length[at_ply + 1];
    for (int c = at_ply + 1; c < child_length; ++c) pv_table[at_ply][c] = pv_table[at_ply + 1][c];
    pv_length[at_ply] = child_length;
}

int search(int alpha, int beta, int depth, int null_child) {
    if ((search_stats.nodes & 4095) == 0 && search_must_stop() && iteration_depth >= 2) {
        abort_search = 1;
        return 0;
    }
    // The per-ply tables and the line's key history end here; a node this
    // deep is scored statically.
    if (ply > LAST_EXPANDING_PLY || game_ply + ply - 1 >= MAX_GAME_PLY) {
        pv_length[ply] = ply;
        return evaluate();
    }

    const int alpha_at_entry = alpha;
    pv_length[ply] = ply;
    if (is_draw_by_repetition()) return 0;

    const int in_check = side_in_check();
    int node_extensions = 0;
    if (ply < EXTENSION_PLY_LIMIT) {
        if (in_check && (variant == Normal || ply < 2 * iteration_depth)) {
            depth += 1;
            search_stats.check_extensions += 1;
            node_extensions = 1;
        } else if (variant == Normal && ply > 2 && ply <= 2 * iteration_depth &&
                   is_piece(search_path[ply].captured) &&
                   capture_class[search_path[ply].captured] ==
                       capture_class[search_path[ply - 1].captured]) {
            depth += 1;
            node_extensions = 1;
        }
    }

    if (depth <= 0) {
        if (variant == Suicide) return evaluate();
        captures_only = 1;
        int value = quiesce(alpha, beta, 3 * iteration_depth);
        captures_only = 0;
        return value;
    }

    int table_score = 0;
    int table_move = -1;
    int extend = 0;
    switch (probe_hash(depth, &table_score, &table_move, &extend)) {
    case HashExact:
        return table_score;
    case HashUpper:
        if (table_score <= alpha) return table_score;
        if (table_score < beta) beta = table_score;
        break;
    case HashLower:
        if (table_score >= beta) return table_score;
        if (table_score > alpha) alpha = table_score;
        break;
    case HashMiss:
        table_move = -1;
        extend = 0;
        break;
    default:
        break;
    }
    if (table_move == NO_MOVE_INDEX) table_move = -1;

    if (game_phase != Endgame && !null_child && !in_check && !extend && variant != Suicide) {
        const int saved_ep = ep_square;
        white_to_move ^= 1;
        ep_square = 0;
        ply += 1;
        // The null move is the path's move at this ply, so that the
        // recapture extension below it never pairs a capture with the move
        // a sibling searched before.
        search_path[ply] = null_move;
        fifty_count += 1;
        hash_key ^= NULL_MOVE_KEY;
        int s = -search(-beta, -beta + 1, null_move_depth(depth), 1);
        hash_key ^= NULL_MOVE_KEY;
        fifty_count -= 1;
        ply -= 1;
        white_to_move ^= 1;
        ep_square = saved_ep;
        if (abort_search) return 0;
        search_stats.null_tries += 1;
        if (s >= beta) {
            search_stats.null_cuts += 1;
            store_hash(s, alpha, beta, NO_MOVE_INDEX, 0, depth);
            return s;
        }
        if (s < MATE_THREAT) extend = 1;
    }
    if (extend) {
        depth += 1;
        search_stats.threat_extensions += 1;
        node_extensions += 1;
    }

    int best_score = -MATE;
    bool futility = false;
    int futility_base = 0;
    if (game_phase != Endgame && variant != Suicide && material_razoring && node_extensions == 0) {
        const int m = side_material();
        if (depth == 3 && !in_check && m + 900 <= alpha) depth = 2;
        const int margin = variant == Normal ? 100 : 200;
        if (depth == 2 && m + 500 <= alpha) {
            futility = true;
            futility_base = best_score = m + 500;
        } else if (depth == 1 && m + margin <= alpha) {
            futility = true;
            futility_base = best_score = m + margin;
        }
    }

    MoveList moves;
    int scores[MAX_MOVES];
    generate_moves(moves);
    const int count = gen_count;
    if (variant == Suicide && count == 1) depth += 1;
    if (count == 0 && (variant == Suicide || variant == Losers)) {
        store_hash(MATE - ply, alpha_at_entry, beta, 0, extend, depth);
        return MATE - ply;
    }

    order_moves(moves, scores, count, table_move);
    const int capture_factor = variant == Normal ? 1 : 2;
    int best_index = -1;
    int legal_moves = 0;
    bool no_legal_move = true;
    bool first = true;
    for (int i = pick_next_move(scores, count); i >= 0; i = pick_next_move(scores, count)) {
        const Move& move = moves[i];
        make_move(moves, i);
        record_line_key();
        search_path[ply] = move;
        const int gives_check = side_in_check();
        int extension = 0;
        if (!gives_check && !drop_variant()) {
            const int piece = board[move.to];
            if ((piece == WhitePawn && rank_of[move.to] == 7) ||
                (piece == BlackPawn && rank_of[move.to] == 2))
                extension = 1;
        }
        if (!move_was_legal(moves, i)) {
            unmake_move(moves, i);
            continue;
        }
        if (move.from == 0) {
            if (depth > 1 && !gives_check && !in_check && !follow_pv && drop_reduction) {
                extension = -1;
                search_stats.razor_drops += 1;
            } else if (depth == 1 && !in_check && unsafe_drop_pruning) {
                const int attackers = count_attackers(move.to, white_to_move);
                const int defenders = count_attackers(move.to, !white_to_move);
                if (attackers - defenders > 0) {
                    search_stats.drop_cuts += 1;
                    search_stats.razor_material += 1;
                    legal_moves += 1;
                    no_legal_move = false;
                    unmake_move(moves, i);
                    continue;
                }
            }
        }
        if (futility && !gives_check && move.promoted == 0 &&
            futility_base + std::abs(piece_value[move.captured]) * capture_factor <= alpha) {
            search_stats.razor_material += 1;
            legal_moves += 1;
            no_legal_move = false;
            unmake_move(moves, i);
            continue;
        }

        const int child_depth = depth + extension - 1;
        search_stats.nodes += 1;
        int s;
        if (first) {
            s = -search(-beta, -alpha, child_depth, 0);
        } else {
            s = -search(-alpha - 1, -alpha, child_depth, 0);
            if (s > best_score && !abort_search && s != ILLEGAL_CHILD) {
                best_score = s;
                if (alpha < s && s < beta) s = -search(-beta, -s, child_depth, 0);
            }
        }
        legal_moves += 1;
        no_legal_move = false;
        if (s > best_score) best_score = s;
        unmake_move(moves, i);
        if (abort_search) return 0;

        if (s > alpha) {
            if (s >= beta) {
                add_history(move, depth);
                if (move.captured == Empty) update_killers(ply, move);
                if (first) search_stats.first_move_fail_highs += 1;
                search_stats.fail_highs += 1;
                store_hash(s, alpha_at_entry, beta, i, extend, depth);
                return s;
            }
            alpha = s;
            best_index = i;
            extend_pv(ply, move);
        }
        first = false;
    }

    if (legal_moves <= 1 && variant != Suicide) extend = 1;

    if (no_legal_move) {
        // In losers a side that is mated or stalemated wins, as one that
        // cannot move at all does.
        if (variant == Losers) {
            store_hash(MATE - ply, alpha_at_entry, beta, 0, extend, depth);
            return MATE - ply;
        }
        if (variant != Suicide && in_check) {
            store_hash(ply - MATE, alpha_at_entry, beta, 0, extend, depth);
            return ply - MATE;
        }
        store_hash(0, alpha_at_entry, beta, 0, extend, depth);
        return 0;
    }
    if (fifty_count > 100) return 0;

    const int stored_index = best_index < 0 ? NO_MOVE_INDEX : best_index;
    if (best_score <= alpha_at_entry) {
        if (futility) return best_score;
        store_hash(best_score, alpha_at_entry, beta, stored_index, extend, depth);
    } else if (!futility) {
        store_hash(best_score, alpha_at_entry, beta, stored_index, extend, depth);
    } else {
        store_hash(best_score, -MATE, -MATE, stored_index, extend, depth);
    }
    return best_score;
}

int count_attackers(int square, int white) {
    if (square < 0 || square >= BOARD_CELLS || board[square] == OffBoard) return 0;
    const int king = white ? WhiteKing : BlackKing;
    const int rook = white ? WhiteRook : BlackRook;
    const int queen = white ? WhiteQueen : BlackQueen;
    const int bishop = white ? WhiteBishop : BlackBishop;
    const int pawn = white ? WhitePawn : BlackPawn;
    const int knight = white ? WhiteKnight : BlackKnight;
    int count = 0;

    for (int dir : rook_dirs) {
        int sq = square + dir;
        if (board[sq] == king) {
            count += 1;
            break;
        }
        while (board[sq] == Empty) sq += dir;
        if (board[sq] == rook || board[sq] == queen) count += 1;
    }
    for (int dir : bishop_dirs) {
        int sq = square + dir;
        // A White pawn attacks from below-left or below-right, a Black one
        // from above.
        const bool pawn_attacks = white ? (dir == -11 || dir == -13) : (dir == 11 || dir == 13);
        if ((board[sq] == pawn && pawn_attacks) || board[sq] == king) {
            count += 1;
            break;
        }
        while (board[sq] == Empty) sq += dir;
        if (board[sq] == bishop || board[sq] == queen) count += 1;
    }
    for (int offset : knight_dirs)
        if (board[square + offset] == knight) count += 1;
    return count;
}
