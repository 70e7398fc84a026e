#include "board/movegen.h"

#include "board/position.h"
#include "board/variant.h"

int captures_only = 0;
int king_capture_found = 0;
int capture_found = 0;
int gen_count = 0;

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

constexpr int king_steps[8] = {13, -13, 11, -11, 12, -12, 1, -1};
constexpr int queen_dirs[8] = {13, -13, 11, -11, 12, -12, 1, -1};
constexpr int bishop_gen_dirs[4] = {13, -13, 11, -11};
constexpr int rook_gen_dirs[4] = {12, -12, 1, -1};

// One call's working state, kept in locals so the compiler can hold it in
// registers while moves are stored into the caller's list.
struct Generator {
    Move* __restrict list;
    int n;
    int white;      // 1 when white moves
    bool quiet_ok;  // captures_only is 0
    bool suicide;
    int king_hit;
    int captured_any;
    const int* kind;

    void add(int from, int to, int captured, int promoted, int castled, int ep) {
        if (n < MAX_MOVES) list[n++] = Move{from, to, captured, promoted, castled, ep};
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

    void step(int from, int to) {
        int x = board[to];
        int k = kind[x];
        if (k == Vacant) {
            if (quiet_ok) add(from, to, Empty, 0, 0, 0);
        } else if (k != Blocked) {
            capture(from, to, x, 0);
        }
    }

    void slide(int from, int dir) {
        int to = from + dir;
        while (board[to] == Empty) {
            if (quiet_ok) add(from, to, Empty, 0, 0, 0);
            to += dir;
        }
        int x = board[to];
        if (kind[x] >= Enemy) capture(from, to, x, 0);
    }

    void promotions(int from, int to, int x) {
        const int* set = promotion_pieces[white];
        int choices = suicide ? 5 : 4;
        for (int c = 0; c < choices; ++c) {
            if (x == Empty) add(from, to, Empty, set[c], 0, 0);
            else capture(from, to, x, set[c]);
        }
    }

    void pawn(int sq) {
        const int fwd = white ? 12 : -12;
        const int rank = rank_of[sq];
        const bool last_step = white ? rank == 7 : rank == 2;
        const bool first_step = white ? rank == 2 : rank == 7;
        const int ahead = sq + fwd;
        if (board[ahead] == Empty) {
            if (last_step && !suicide) {
                promotions(sq, ahead, Empty);
            } else if (quiet_ok) {
                if (last_step) promotions(sq, ahead, Empty);
                else add(sq, ahead, Empty, 0, 0, 0);
                if (first_step && board[ahead + fwd] == Empty) add(sq, ahead + fwd, Empty, 0, 0, 0);
            }
        }
        // Captures toward the h-file side first for white (+13), toward the
        // a-file side first for black (-13).
        const int first = white ? sq + 13 : sq - 13;
        const int second = white ? sq + 11 : sq - 11;
        int x = board[first];
        if (kind[x] >= Enemy) {
            if (last_step) promotions(sq, first, x);
            else capture(sq, first, x, 0);
        }
        x = board[second];
        if (kind[x] >= Enemy) {
            if (last_step) promotions(sq, second, x);
            else capture(sq, second, x, 0);
        }
        // The pawn to be taken stands behind the en-passant square; checking
        // it keeps a bogus en-passant field of a set-up position harmless.
        if (ep_square == first || ep_square == second) {
            const int enemy_pawn = white ? BlackPawn : WhitePawn;
            if (board[ep_square - fwd] == enemy_pawn) {
                add(sq, ep_square, enemy_pawn, 0, 0, 1);
                captured_any = 1;
            }
        }
    }

    void castling(int sq) {
        if (white) {
            if (sq != E1 || moved_count[E1]) return;
            if (!moved_count[H1] && board[H1] == WhiteRook && board[F1] == Empty && board[G1] == Empty)
                add(E1, G1, Empty, 0, 1, 0);
            if (!moved_count[A1] && board[A1] == WhiteRook && board[B1] == Empty &&
                board[C1] == Empty && board[D1] == Empty)
                add(E1, C1, Empty, 0, 2, 0);
        } else {
            if (sq != E8 || moved_count[E8]) return;
            if (!moved_count[H8] && board[H8] == BlackRook && board[F8] == Empty && board[G8] == Empty)
                add(E8, G8, Empty, 0, 3, 0);
            if (!moved_count[A8] && board[A8] == BlackRook && board[B8] == Empty &&
                board[C8] == Empty && board[D8] == Empty)
                add(E8, C8, Empty, 0, 4, 0);
        }
    }

    void piece_moves(int sq, int p) {
        switch (p) {
            case WhitePawn:
            case BlackPawn:
                pawn(sq);
                break;
            case WhiteKnight:
            case BlackKnight:
                for (int d : knight_dirs) step(sq, sq + d);
                break;
            case WhiteBishop:
            case BlackBishop:
                for (int d : bishop_gen_dirs) slide(sq, d);
                break;
            case WhiteRook:
            case BlackRook:
                for (int d : rook_gen_dirs) slide(sq, d);
                break;
            case WhiteQueen:
            case BlackQueen:
                for (int d : queen_dirs) slide(sq, d);
                break;
            case WhiteKing:
            case BlackKing:
                for (int d : king_steps) step(sq, sq + d);
                if (quiet_ok) castling(sq);
                break;
            default:
                break;
        }
    }

    // Walks the piece list; stops early once the outcome is known (a king
    // can be taken, or in suicide a capture makes the quiet moves moot).
    void piece_pass() {
        int seen = 0;
        for (int slot = 1; slot < PIECE_SLOTS && seen < piece_count; ++slot) {
            int sq = piece_squares[slot];
            if (!sq) continue;
            ++seen;
            if (suicide) {
                if (captured_any != (quiet_ok ? 0 : 1)) break;
            } else if (king_hit) {
                break;
            }
            int p = board[sq];
            if ((p & 1) != white) continue;
            piece_moves(sq, p);
        }
    }

    void drop_pass() {
        // A full piece list takes no more pieces.
        if (piece_count >= MAX_PIECES) return;
        const int hand_index = white ? 0 : 1;
        const int* hand = holdings[hand_index];
        const int* kinds = drop_pieces[hand_index];
        int held[5];
        int any = 0;
        for (int k = 0; k < 5; ++k) {
            held[k] = hand[kinds[k]] > 0;
            any |= held[k];
        }
        if (!any) return;
        for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq) {
            if (board[sq] != Empty) continue;
            const int rank = rank_of[sq];
            if (held[0] && rank != 1 && rank != 8) add(0, sq, Empty, kinds[0], 0, 0);
            for (int k = 1; k < 5; ++k)
                if (held[k]) add(0, sq, Empty, kinds[k], 0, 0);
        }
    }
};

}  // namespace

void generate_moves(MoveList list) {
    Generator g;
    g.list = list;
    g.n = 0;
    g.white = white_to_move ? 1 : 0;
    g.suicide = variant == Suicide;
    g.kind = target_kind[g.white];
    g.king_hit = 0;
    g.captured_any = g.suicide ? 0 : capture_found;
    if (g.suicide) captures_only = 0;
    g.quiet_ok = captures_only == 0;
    const bool drops = rules().drops;

    for (;;) {
        g.piece_pass();
        if (drops && g.quiet_ok && !g.king_hit) g.drop_pass();
        if (g.suicide && g.captured_any && g.quiet_ok) {
            // Captures are compulsory: start again with captures only.
            g.quiet_ok = false;
            g.n = 0;
            continue;
        }
        break;
    }

    if (g.suicide) {
        captures_only = g.quiet_ok ? 0 : 1;
        g.king_hit = 0;
    }
    gen_count = g.n;
    king_capture_found = g.king_hit;
    capture_found = g.captured_any;
}
