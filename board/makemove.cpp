#include "board/makemove.h"

#include <cstdio>
#include <cstdlib>

#include "board/bitboard.h"
#include "board/position.h"
#include "board/variant.h"

namespace {

// The piece a capture puts into the capturer's hand: the same kind in the
// capturer's colour. Kings give nothing (they are only taken in suicide).
constexpr int gained_piece[PIECE_CODES] = {
    0, BlackPawn, WhitePawn, BlackKnight, WhiteKnight, 0, 0,
    BlackRook, WhiteRook, BlackQueen, WhiteQueen, BlackBishop, WhiteBishop, 0};

// A promoted piece goes back to the hand as a pawn.
inline int gain_of(int captured, int was_promoted, int mover_white) {
    if (was_promoted) return mover_white ? WhitePawn : BlackPawn;
    return gained_piece[captured];
}

inline int& hand_total(Position& pos, int hand) { return hand == 0 ? pos.white_hand_value : pos.black_hand_value; }

// Captures outside normal chess credit the capturer; only crazyhouse puts the
// piece into the hand itself (in bughouse it goes to the partner's board).
// A hand already holding HAND_LIMIT of the piece has no key column for one
// more: the piece is then not added, the undo record says so, and unmake
// takes back exactly what make did.
inline void credit_capture(Position& pos, int g, int hand, MoveUndo& u) {
    if (rules().hand_gets_capture && g) {
        if (pos.holdings[hand][g] >= HAND_LIMIT) {
            u.hand_full = 1;
            pos.material_base += piece_value[g];
        } else {
            int count = ++pos.holdings[hand][g];
            pos.hold_key ^= zobrist[g][count];
        }
    } else {
        pos.material_base += piece_value[g];  // credited, but in no hand
    }
    hand_total(pos, hand) += hand_value[g];
    pos.material += piece_value[g];
}

inline void debit_capture(Position& pos, int g, int hand, const MoveUndo& u) {
    if (rules().hand_gets_capture && g && !u.hand_full) {
        pos.hold_key ^= zobrist[g][pos.holdings[hand][g]];
        --pos.holdings[hand][g];
    } else {
        pos.material_base -= piece_value[g];
    }
    hand_total(pos, hand) -= hand_value[g];
    pos.material -= piece_value[g];
}

struct RookJump {
    int from;
    int to;
    int rook;
};
// By castle kind 1..4: the rook's home and target squares.
constexpr RookJump rook_jumps[5] = {
    {0, 0, 0}, {H1, F1, WhiteRook}, {A1, D1, WhiteRook}, {H8, F8, BlackRook}, {A8, D8, BlackRook}};

// Checking builds stop at the first make or unmake that leaves the derived
// fields out of step with the board, whatever NDEBUG says.
inline void check_position([[maybe_unused]] Position& pos) {
#ifdef TORVA_DEBUG
    if (const char* fault = position_fault(pos)) {
        std::fprintf(stderr, "position check failed after make/unmake: %s\n", fault);
        std::abort();
    }
#endif
}

static_assert(PIECE_SLOTS <= 64, "colour_slots holds one bit per slot");
inline uint64_t slot_bit(int slot) { return uint64_t{1} << slot; }

// Slot 0 never holds a piece; with fewer than MAX_PIECES pieces on the board
// one of slots 1..MAX_PIECES is free.
inline int first_free_slot(Position& pos) {
    int s = 1;
    while (pos.piece_squares[s]) ++s;
    return s;
}

void make_drop(Position& pos, const Move& m, MoveUndo& u) {
    const int to = m.to;
    const int d = m.promoted;
    const int hand = pos.white_to_move ? 0 : 1;
    ++pos.piece_count;
    const int s = first_free_slot(pos);
    u.captured_promoted = pos.piece_promoted[s];
    u.captured_slot = 0;
    pos.piece_promoted[s] = 0;
    pos.piece_squares[s] = to;
    pos.piece_slot[to] = s;
    pos.colour_slots[hand] |= slot_bit(s);
    pos.colour_squares[hand] |= square_bit[to];
    pos.hold_key ^= zobrist[d][pos.holdings[hand][d]];
    --pos.holdings[hand][d];
    hand_total(pos, hand) -= hand_value[d];
    pos.board[to] = d;
    pos.piece_sets[d] |= square_bit[to];
    pos.hash_key ^= zobrist[d][to];
    pos.white_to_move ^= 1;
    ++pos.ply;
}

void unmake_drop(Position& pos, const Move& m, const MoveUndo& u) {
    const int to = m.to;
    const int d = m.promoted;
    const int hand = pos.white_to_move;  // the side that dropped is not to move now
    const int s = pos.piece_slot[to];
    pos.piece_promoted[s] = u.captured_promoted;
    pos.piece_squares[s] = 0;
    --pos.piece_count;
    pos.piece_slot[to] = 0;
    pos.colour_slots[hand] &= ~slot_bit(s);
    pos.colour_squares[hand] &= ~square_bit[to];
    int count = ++pos.holdings[hand][d];
    pos.hold_key ^= zobrist[d][count];
    hand_total(pos, hand) += hand_value[d];
    pos.board[to] = m.captured;
    pos.piece_sets[d] &= ~square_bit[to];
    pos.hash_key ^= zobrist[d][to];
    pos.white_to_move ^= 1;
}

// Make, step 1: the captured piece (if any) leaves its slot and the mover's
// slot follows it to the target square.
inline int move_in_piece_list(Position& pos, int from, int to, MoveUndo& u) {
    const int c = pos.piece_slot[to];
    u.captured_promoted = pos.piece_promoted[c];
    pos.piece_squares[c] = 0;
    u.captured_slot = c;
    const int f = pos.piece_slot[from];
    pos.piece_slot[to] = f;
    pos.piece_squares[f] = to;
    pos.piece_slot[from] = 0;
    return f;
}

// Make, step 2: an ordinary capture takes x off the target square.
inline void take_captured(Position& pos, int x, int to, MoveUndo& u, int mover_white, int hand) {
    if (rules().capture_credit) credit_capture(pos, gain_of(x, u.captured_promoted, mover_white), hand, u);
    pos.material -= piece_value[x];
    pos.hash_key ^= zobrist[x][to];
    pos.piece_sets[x] &= ~square_bit[to];
    --pos.piece_count;
}

inline void move_piece(Position& pos, int p, int from, int to) {
    pos.hash_key ^= zobrist[p][to] ^ zobrist[p][from];
    pos.board[to] = p;
    pos.board[from] = Empty;
    pos.piece_sets[p] ^= square_bit[from] | square_bit[to];
}

void make_promotion(Position& pos, const Move& m, int p, int f) {
    const int q = m.promoted;
    pos.piece_promoted[f] = 1;
    pos.board[m.to] = q;
    pos.board[m.from] = Empty;
    pos.piece_sets[p] &= ~square_bit[m.from];
    pos.piece_sets[q] |= square_bit[m.to];
    pos.hash_key ^= zobrist[q][m.to] ^ zobrist[p][m.from];
    pos.material += piece_value[q] - piece_value[p];
}

void make_en_passant(Position& pos, const Move& m, int p, MoveUndo& u, int mover_white, int hand) {
    const int e = mover_white ? m.to - RANK_STEP : m.to + RANK_STEP;
    const int y = pos.board[e];
    pos.hash_key ^= zobrist[y][e] ^ zobrist[p][m.to] ^ zobrist[p][m.from];
    pos.material -= piece_value[y];
    pos.board[m.to] = p;
    pos.board[m.from] = Empty;
    pos.piece_sets[p] ^= square_bit[m.from] | square_bit[m.to];
    pos.piece_sets[y] &= ~square_bit[e];
    if (rules().capture_credit) credit_capture(pos, mover_white ? WhitePawn : BlackPawn, hand, u);
    --pos.piece_count;
    ++pos.moved_count[e];
    pos.board[e] = Empty;
    u.captured_slot = pos.piece_slot[e];
    pos.piece_slot[e] = 0;
    pos.piece_squares[u.captured_slot] = 0;
    pos.colour_slots[1 - hand] &= ~slot_bit(u.captured_slot);
    pos.colour_squares[1 - hand] &= ~square_bit[e];
}

void make_pawn_move(Position& pos, const Move& m, int p, int f, MoveUndo& u, int mover_white, int hand) {
    if (m.promoted) {
        make_promotion(pos, m, p, f);
    } else if (m.ep) {
        make_en_passant(pos, m, p, u, mover_white, hand);
    } else {
        if (m.to - m.from == 24 || m.from - m.to == 24) pos.ep_square = (m.from + m.to) / 2;
        move_piece(pos, p, m.from, m.to);
    }
}

void make_castle_rook(Position& pos, int castled) {
    const RookJump& j = rook_jumps[castled];
    ++pos.moved_count[j.from];
    ++pos.moved_count[j.to];
    pos.board[j.from] = Empty;
    pos.board[j.to] = j.rook;
    pos.piece_sets[j.rook] ^= square_bit[j.from] | square_bit[j.to];
    if (castled <= 2) pos.white_castled = castled;
    else pos.black_castled = castled;
    pos.colour_squares[castled <= 2 ? 0 : 1] ^= square_bit[j.from] | square_bit[j.to];
    const int rs = pos.piece_slot[j.from];
    pos.piece_squares[rs] = j.to;
    pos.piece_slot[j.to] = rs;
    pos.piece_slot[j.from] = 0;
    pos.hash_key ^= zobrist[j.rook][j.to] ^ zobrist[j.rook][j.from];
}

void make_king_move(Position& pos, const Move& m, int p, int mover_white) {
    pos.board[m.to] = p;
    pos.board[m.from] = Empty;
    pos.piece_sets[p] ^= square_bit[m.from] | square_bit[m.to];
    // Suicide kings are ordinary pieces and may be several: no king square
    // is kept there, so unmake restores it exactly.
    if (!rules().kings_ordinary) {
        if (mover_white) pos.white_king_square = m.to;
        else pos.black_king_square = m.to;
    }
    pos.hash_key ^= zobrist[p][m.to] ^ zobrist[p][m.from];
    if (m.castled) make_castle_rook(pos, m.castled);
}

// Unmake, step 1: the mover's slot goes back to its square and the captured
// piece's slot (returned) to the target square.
inline int restore_piece_list(Position& pos, int from, int to, const MoveUndo& u, int* mover_slot) {
    int cs = u.captured_slot;
    // Inside a search the captured piece's slot is still free. A game move
    // taken back after the front end rebuilt the piece list may find it in
    // use; the captured piece then returns into a free slot.
    if (cs && pos.piece_squares[cs]) cs = first_free_slot(pos);

    const int f = pos.piece_slot[to];
    pos.piece_slot[from] = f;
    pos.piece_slot[to] = cs;
    pos.piece_squares[cs] = to;
    pos.piece_promoted[cs] = u.captured_promoted;
    pos.piece_squares[f] = from;
    // Slot 0 stands for "no piece" and must stay free.
    pos.piece_squares[0] = 0;
    *mover_slot = f;
    return cs;
}

// Unmake, step 2: an ordinary capture puts the captured piece back.
inline void return_captured(Position& pos, int captured, int to, const MoveUndo& u, int mover_white, int hand) {
    if (rules().capture_credit) debit_capture(pos, gain_of(captured, u.captured_promoted, mover_white), hand, u);
    pos.hash_key ^= zobrist[captured][to];
    pos.material += piece_value[captured];
    pos.piece_sets[captured] |= square_bit[to];
    ++pos.piece_count;
}

void unmake_promotion(Position& pos, const Move& m, int f, int mover_white) {
    const int q = m.promoted;
    const int pawn = mover_white ? WhitePawn : BlackPawn;
    pos.board[m.to] = m.captured;
    pos.board[m.from] = pawn;
    pos.piece_sets[q] &= ~square_bit[m.to];
    pos.piece_sets[pawn] |= square_bit[m.from];
    pos.hash_key ^= zobrist[q][m.to] ^ zobrist[pawn][m.from];
    pos.material += piece_value[pawn] - piece_value[q];
    // The pawn is a pawn again, so a later capture of it must not count
    // it as a promoted piece (and the position is restored exactly).
    pos.piece_promoted[f] = 0;
}

void unmake_en_passant(Position& pos, const Move& m, int p, int cs, const MoveUndo& u, int mover_white, int hand) {
    const int e = mover_white ? m.to - RANK_STEP : m.to + RANK_STEP;
    const int captured = m.captured;
    pos.hash_key ^= zobrist[p][m.from] ^ zobrist[captured][e] ^ zobrist[p][m.to];
    pos.material += piece_value[captured];
    pos.board[m.to] = Empty;
    pos.board[m.from] = p;
    pos.piece_sets[p] ^= square_bit[m.from] | square_bit[m.to];
    pos.piece_sets[captured] |= square_bit[e];
    if (rules().capture_credit) debit_capture(pos, mover_white ? WhitePawn : BlackPawn, hand, u);
    ++pos.piece_count;
    --pos.moved_count[e];
    pos.piece_slot[e] = cs;
    pos.board[e] = captured;
    pos.piece_squares[cs] = e;
    pos.piece_slot[m.to] = 0;
    pos.colour_slots[1 - hand] |= slot_bit(cs);
    pos.colour_squares[1 - hand] |= square_bit[e];
}

void unmake_plain_move(Position& pos, const Move& m, int p) {
    pos.board[m.from] = p;
    pos.board[m.to] = m.captured;
    pos.piece_sets[p] ^= square_bit[m.from] | square_bit[m.to];
    pos.hash_key ^= zobrist[p][m.from] ^ zobrist[p][m.to];
}

void unmake_castle_rook(Position& pos, int castled) {
    const RookJump& j = rook_jumps[castled];
    --pos.moved_count[j.from];
    --pos.moved_count[j.to];
    const int rs = pos.piece_slot[j.to];
    pos.piece_slot[j.from] = rs;
    pos.piece_squares[rs] = j.from;
    pos.piece_slot[j.to] = 0;
    pos.board[j.from] = j.rook;
    pos.board[j.to] = Empty;
    pos.piece_sets[j.rook] ^= square_bit[j.from] | square_bit[j.to];
    pos.hash_key ^= zobrist[j.rook][j.to] ^ zobrist[j.rook][j.from];
    if (castled <= 2) pos.white_castled = 0;
    else pos.black_castled = 0;
    pos.colour_squares[castled <= 2 ? 0 : 1] ^= square_bit[j.from] | square_bit[j.to];
}

void unmake_king_move(Position& pos, const Move& m, int p, int mover_white) {
    pos.board[m.to] = m.captured;
    pos.board[m.from] = p;
    pos.piece_sets[p] ^= square_bit[m.from] | square_bit[m.to];
    if (!rules().kings_ordinary) {
        if (mover_white) pos.white_king_square = m.from;
        else pos.black_king_square = m.from;
    }
    pos.hash_key ^= zobrist[p][m.from] ^ zobrist[p][m.to];
    if (m.castled) unmake_castle_rook(pos, m.castled);
}

}  // namespace

void make_move(Position& pos, const MoveList list, int i) {
    const Move& m = list[i];
    MoveUndo& u = pos.undo_stack[pos.ply];
    const int from = m.from;
    const int to = m.to;
    u.ep_square = pos.ep_square;
    pos.ep_square = 0;
    u.fifty_count = pos.fifty_count;
    u.hand_full = 0;
    const int p = pos.board[from];
    const int x = pos.board[to];
    pos.fifty_count = (is_pawn(p) || x != Empty) ? 0 : pos.fifty_count + 1;

    if (from == 0) {
        make_drop(pos, m, u);
        check_position(pos);
        return;
    }

    const int mover_white = pos.white_to_move;
    const int hand = mover_white ? 0 : 1;
    const int f = move_in_piece_list(pos, from, to, u);
    pos.colour_squares[hand] ^= square_bit[from] | square_bit[to];
    if (x != Empty && !m.ep) {
        pos.colour_slots[1 - hand] &= ~slot_bit(u.captured_slot);
        pos.colour_squares[1 - hand] &= ~square_bit[to];
        take_captured(pos, x, to, u, mover_white, hand);
    }

    if (is_pawn(p)) make_pawn_move(pos, m, p, f, u, mover_white, hand);
    else if (is_king(p)) make_king_move(pos, m, p, mover_white);
    else move_piece(pos, p, from, to);

    ++pos.moved_count[from];
    ++pos.moved_count[to];
    pos.white_to_move ^= 1;
    ++pos.ply;
    check_position(pos);
}

void unmake_move(Position& pos, const MoveList list, int i) {
    const Move& m = list[i];
    --pos.ply;
    const MoveUndo& u = pos.undo_stack[pos.ply];
    pos.ep_square = u.ep_square;
    pos.fifty_count = u.fifty_count;

    if (m.from == 0) {
        unmake_drop(pos, m, u);
        check_position(pos);
        return;
    }

    const int from = m.from;
    const int to = m.to;
    const int mover_white = pos.white_to_move ^ 1;
    const int hand = mover_white ? 0 : 1;
    int f = 0;
    const int cs = restore_piece_list(pos, from, to, u, &f);
    pos.colour_squares[hand] ^= square_bit[from] | square_bit[to];
    if (m.captured != Empty && !m.ep) {
        pos.colour_slots[1 - hand] |= slot_bit(cs);
        pos.colour_squares[1 - hand] |= square_bit[to];
        return_captured(pos, m.captured, to, u, mover_white, hand);
    }

    const int p = pos.board[to];
    if (m.promoted) unmake_promotion(pos, m, f, mover_white);
    else if (m.ep) unmake_en_passant(pos, m, p, cs, u, mover_white, hand);
    else if (is_king(p)) unmake_king_move(pos, m, p, mover_white);
    else unmake_plain_move(pos, m, p);

    --pos.moved_count[from];
    --pos.moved_count[to];
    pos.white_to_move ^= 1;
    check_position(pos);
}

uint32_t key_after_move(const Position& pos, const Move& m) {
    const int from = m.from;
    const int to = m.to;
    uint32_t key = pos.hash_key;
    if (from == 0) return key ^ zobrist[m.promoted][to];
    const int p = pos.board[from];
    const int x = pos.board[to];
    if (x != Empty && !m.ep) key ^= zobrist[x][to];
    if (is_pawn(p) && m.promoted) return key ^ zobrist[m.promoted][to] ^ zobrist[p][from];
    key ^= zobrist[p][to] ^ zobrist[p][from];
    if (is_pawn(p) && m.ep) {
        const int e = pos.white_to_move ? to - RANK_STEP : to + RANK_STEP;
        key ^= zobrist[pos.board[e]][e];
    } else if (is_king(p) && m.castled) {
        const RookJump& j = rook_jumps[m.castled];
        key ^= zobrist[j.rook][j.to] ^ zobrist[j.rook][j.from];
    }
    return key;
}
