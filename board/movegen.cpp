#include "board/movegen.h"

#include "board/bitboard.h"
#include "board/position.h"
#include "board/variant.h"

namespace {

// What a target square is to the side moving onto it.
enum TargetKind : int { Blocked = 0, Vacant = 1, Enemy = 2, EnemyKing = 3 };

// Indexed [mover is white][piece code on the target].
constexpr int target_kind[2][PIECE_CODES] = {
    {Blocked, Enemy, Blocked, Enemy, Blocked, EnemyKing, Blocked, Enemy, Blocked, Enemy, Blocked,
     Enemy, Blocked, Vacant},
    {Blocked, Blocked, Enemy, Blocked, Enemy, Blocked, EnemyKing, Blocked, Enemy, Blocked, Enemy,
     Blocked, Enemy, Vacant},
};

// Promotion choices in generation order; the king only counts in suicide.
constexpr int promotion_pieces[2][5] = {
    {BlackQueen, BlackRook, BlackBishop, BlackKnight, BlackKing},
    {WhiteQueen, WhiteRook, WhiteBishop, WhiteKnight, WhiteKing},
};

// Drop order per hand: pawn, knight, bishop, rook, queen.
constexpr int drop_pieces[2][5] = {
    {WhitePawn, WhiteKnight, WhiteBishop, WhiteRook, WhiteQueen},
    {BlackPawn, BlackKnight, BlackBishop, BlackRook, BlackQueen},
};

constexpr int bishop_gen_dirs[4] = {13, -13, 11, -11};
constexpr int rook_gen_dirs[4] = {12, -12, 1, -1};

// The side to move's pieces in piece-list order, with the occupied squares
// and the enemy's squares as sets. Captures-only generation reads the sets
// to skip pieces with nothing to take and to find the end of a ray at once.
struct PieceScan {
    int count;
    int squares[PIECE_SLOTS];
    SquareSet occupied;
    SquareSet enemy;
};

// The side's pieces in piece-list order, from its slot set.
void scan_pieces(Position& pos, int white, PieceScan& scan) {
    int n = 0;
    for (uint64_t live = pos.colour_slots[white ? 0 : 1]; live; live &= live - 1)
        scan.squares[n++] = pos.piece_squares[lowest_bit(live)];
    scan.count = n;
    scan.occupied = pos.colour_squares[0] | pos.colour_squares[1];
    scan.enemy = pos.colour_squares[white ? 1 : 0];
}

// COUNT: the moves of the pieces on counted squares (and drops, when asked)
// are counted instead of written; the list keeps every other move in order.
template <int WHITE, bool COUNT>
struct Generator {
    Position& pos;
    Move* __restrict list = nullptr;
    int n = 0;
    bool suicide = false;
    int king_hit = 0;
    int captured_any = 0;
    const PieceScan* scan = nullptr;
    SquareSet counted_from = 0;
    bool count_drops = false;
    bool counting = false;  // the current piece's moves are counted
    int counted = 0;

    static constexpr const int* kind = target_kind[WHITE];
    static constexpr int fwd = WHITE ? RANK_STEP : -RANK_STEP;

    // Counted or written, a move takes a place among the MAX_MOVES.
    void add(int from, int to, int captured, int promoted, int castled, int ep) {
        if (COUNT) {
            if (n + counted >= MAX_MOVES) return;
            if (counting && !castled && !ep) {
                ++counted;
                return;
            }
        } else if (n >= MAX_MOVES) {
            return;
        }
        list[n++] = Move{static_cast<int16_t>(from), static_cast<int16_t>(to), static_cast<int8_t>(captured),
                         static_cast<int8_t>(promoted), static_cast<int8_t>(castled), static_cast<int8_t>(ep)};
    }

    // A capture of x on to; a king is taken only in suicide, elsewhere the
    // sighting just marks the position as one the previous move made illegal.
    void capture(int from, int to, int x, int promoted) {
        if (kind[x] == EnemyKing && !suicide) {
            king_hit = 1;
            return;
        }
        add(from, to, x, promoted, 0, 0);
        captured_any = 1;
    }

    template <bool QUIET>
    void step(int from, int to) {
        const int x = pos.board[to];
        const int k = kind[x];
        if (k == Vacant) {
            if (QUIET) add(from, to, Empty, 0, 0, 0);
        } else if (k != Blocked) {
            capture(from, to, x, 0);
        }
    }

    void slide(int from, int dir) {
        int to = from + dir;
        while (pos.board[to] == Empty) {
            add(from, to, Empty, 0, 0, 0);
            to += dir;
        }
        const int x = pos.board[to];
        if (kind[x] >= Enemy) capture(from, to, x, 0);
    }

    // Captures only: the ray's first piece, found from the occupied set.
    template <int D>
    void slide_capture(int from) {
        if (!(line_rays[D][from] & scan->enemy)) return;
        const int to = first_occupied<D>(from, scan->occupied);
        if (!to) return;
        const int x = pos.board[to];
        if (kind[x] >= Enemy) capture(from, to, x, 0);
    }

    template <bool QUIET>
    void bishop(int sq) {
        if (QUIET) {
            for (int d : bishop_gen_dirs) slide(sq, d);
        } else {
            slide_capture<NorthEast>(sq);
            slide_capture<SouthWest>(sq);
            slide_capture<NorthWest>(sq);
            slide_capture<SouthEast>(sq);
        }
    }

    template <bool QUIET>
    void rook(int sq) {
        if (QUIET) {
            for (int d : rook_gen_dirs) slide(sq, d);
        } else {
            slide_capture<North>(sq);
            slide_capture<South>(sq);
            slide_capture<East>(sq);
            slide_capture<West>(sq);
        }
    }

    template <bool QUIET>
    void knight(int sq) {
        if (!QUIET && !(knight_reach[sq] & scan->enemy)) return;
        for (int d : knight_steps) step<QUIET>(sq, sq + d);
    }

    template <bool QUIET>
    void king(int sq) {
        if (!QUIET && !(king_reach[sq] & scan->enemy)) return;
        for (int d : king_step_set) step<QUIET>(sq, sq + d);
        if (QUIET) castling(sq);
    }

    void promotions(int from, int to, int x) {
        const int* set = promotion_pieces[WHITE];
        const int choices = suicide ? 5 : 4;
        for (int c = 0; c < choices; ++c) {
            if (x == Empty) add(from, to, Empty, set[c], 0, 0);
            else capture(from, to, x, set[c]);
        }
    }

    template <bool QUIET>
    void pawn(int sq) {
        const int rank = rank_of[sq];
        const bool last_step = WHITE ? rank == 7 : rank == 2;
        const int ahead = sq + fwd;
        if (pos.board[ahead] == Empty) {
            if (last_step && !suicide) {
                promotions(sq, ahead, Empty);
            } else if (QUIET) {
                const bool first_step = WHITE ? rank == 2 : rank == 7;
                if (last_step) promotions(sq, ahead, Empty);
                else add(sq, ahead, Empty, 0, 0, 0);
                if (first_step && pos.board[ahead + fwd] == Empty) add(sq, ahead + fwd, Empty, 0, 0, 0);
            }
        }
        // Captures toward the h-file side first for white (+13), toward the
        // a-file side first for black (-13).
        const int first = WHITE ? sq + 13 : sq - 13;
        const int second = WHITE ? sq + 11 : sq - 11;
        int x = pos.board[first];
        if (kind[x] >= Enemy) {
            if (last_step) promotions(sq, first, x);
            else capture(sq, first, x, 0);
        }
        x = pos.board[second];
        if (kind[x] >= Enemy) {
            if (last_step) promotions(sq, second, x);
            else capture(sq, second, x, 0);
        }
        // The pawn to be taken stands behind the en-passant square; checking
        // it keeps a bogus en-passant field of a set-up position harmless.
        if (pos.ep_square == first || pos.ep_square == second) {
            constexpr int enemy_pawn = WHITE ? BlackPawn : WhitePawn;
            if (pos.board[pos.ep_square - fwd] == enemy_pawn) {
                add(sq, pos.ep_square, enemy_pawn, 0, 0, 1);
                captured_any = 1;
            }
        }
    }

    void castling(int sq) {
        if (WHITE) {
            if (sq != E1 || pos.moved_count[E1]) return;
            if (!pos.moved_count[H1] && pos.board[H1] == WhiteRook && pos.board[F1] == Empty && pos.board[G1] == Empty)
                add(E1, G1, Empty, 0, 1, 0);
            if (!pos.moved_count[A1] && pos.board[A1] == WhiteRook && pos.board[B1] == Empty &&
                pos.board[C1] == Empty && pos.board[D1] == Empty)
                add(E1, C1, Empty, 0, 2, 0);
        } else {
            if (sq != E8 || pos.moved_count[E8]) return;
            if (!pos.moved_count[H8] && pos.board[H8] == BlackRook && pos.board[F8] == Empty && pos.board[G8] == Empty)
                add(E8, G8, Empty, 0, 3, 0);
            if (!pos.moved_count[A8] && pos.board[A8] == BlackRook && pos.board[B8] == Empty &&
                pos.board[C8] == Empty && pos.board[D8] == Empty)
                add(E8, C8, Empty, 0, 4, 0);
        }
    }

    template <bool QUIET>
    void piece_moves(int sq, int p) {
        switch (p) {
            case WhitePawn:
            case BlackPawn:
                pawn<QUIET>(sq);
                break;
            case WhiteKnight:
            case BlackKnight:
                knight<QUIET>(sq);
                break;
            case WhiteBishop:
            case BlackBishop:
                bishop<QUIET>(sq);
                break;
            case WhiteRook:
            case BlackRook:
                rook<QUIET>(sq);
                break;
            case WhiteQueen:
            case BlackQueen:
                bishop<QUIET>(sq);
                rook<QUIET>(sq);
                break;
            case WhiteKing:
            case BlackKing:
                king<QUIET>(sq);
                break;
            default:
                break;
        }
    }

    // Walks the side's pieces in list order; stops early once the outcome
    // is known (a king can be taken, or in suicide a capture makes the quiet
    // moves moot).
    template <bool QUIET>
    void piece_pass() {
        const int count = scan->count;
        for (int k = 0; k < count; ++k) {
            if (suicide) {
                if (captured_any != (QUIET ? 0 : 1)) break;
            } else if (king_hit) {
                break;
            }
            const int sq = scan->squares[k];
            const int p = pos.board[sq];
            // A king's move is never counted blind: outside suicide it can
            // walk into an attack.
            if (COUNT) counting = (counted_from & square_bit[sq]) && (suicide || !is_king(p));
            piece_moves<QUIET>(sq, p);
        }
    }

    void drop_pass() {
        // A full piece list takes no more pieces.
        if (pos.piece_count >= MAX_PIECES) return;
        const int hand_index = WHITE ? 0 : 1;
        const int* hand = pos.holdings[hand_index];
        const int* kinds = drop_pieces[hand_index];
        int held[5];
        int any = 0;
        for (int k = 0; k < 5; ++k) {
            held[k] = hand[kinds[k]] > 0;
            any |= held[k];
        }
        if (!any) return;
        if (COUNT) counting = count_drops;
        for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq) {
            if (pos.board[sq] != Empty) continue;
            const int rank = rank_of[sq];
            if (held[0] && rank != 1 && rank != 8) add(0, sq, Empty, kinds[0], 0, 0);
            for (int k = 1; k < 5; ++k)
                if (held[k]) add(0, sq, Empty, kinds[k], 0, 0);
        }
    }

    void run(MoveList out, GenMode mode) {
        PieceScan pieces;
        scan_pieces(pos, WHITE, pieces);
        scan = &pieces;
        list = out;
        n = 0;
        counted = 0;
        counting = false;
        suicide = variant == Suicide;
        king_hit = 0;
        captured_any = 0;
        bool quiet_ok = suicide || mode == AllMoves;
        const bool drops = rules().drops;

        if (quiet_ok) {
            piece_pass<true>();
            if (drops && !king_hit) drop_pass();
            if (suicide && captured_any) {
                // Captures are compulsory: start again with captures only.
                quiet_ok = false;
                n = 0;
                counted = 0;
                piece_pass<false>();
            }
        } else {
            piece_pass<false>();
        }

        if (suicide) {
            king_hit = 0;
        }
        pos.captures_forced = suicide && !quiet_ok;
        pos.gen_count = n;
        pos.king_capture_found = king_hit;
    }
};

}  // namespace

void generate_moves(Position& pos, MoveList list, GenMode mode) {
    if (pos.white_to_move) Generator<1, false>{pos}.run(list, mode);
    else Generator<0, false>{pos}.run(list, mode);
}

int generate_counted(Position& pos, MoveList list, SquareSet counted_from, bool counted_drops) {
    if (pos.white_to_move) {
        Generator<1, true> g{pos};
        g.counted_from = counted_from;
        g.count_drops = counted_drops;
        g.run(list, AllMoves);
        return g.counted;
    }
    Generator<0, true> g{pos};
    g.counted_from = counted_from;
    g.count_drops = counted_drops;
    g.run(list, AllMoves);
    return g.counted;
}
