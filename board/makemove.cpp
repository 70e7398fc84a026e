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

inline int& hand_total(int hand) { return hand == 0 ? white_hand_value : black_hand_value; }

// Captures outside normal chess credit the capturer; only crazyhouse puts the
// piece into the hand itself (in bughouse it goes to the partner's board).
// A hand already holding HAND_LIMIT of the piece has no key column for one
// more: the piece is then not added, the undo record says so, and unmake
// takes back exactly what make did.
inline void credit_capture(int g, int hand, MoveUndo& u) {
    if (rules().hand_gets_capture && g) {
        if (holdings[hand][g] >= HAND_LIMIT) {
            u.hand_full = 1;
        } else {
            int count = ++holdings[hand][g];
            hold_key ^= zobrist[g][count];
        }
    }
    hand_total(hand) += hand_value[g];
    material += piece_value[g];
}

inline void debit_capture(int g, int hand, const MoveUndo& u) {
    if (rules().hand_gets_capture && g && !u.hand_full) {
        hold_key ^= zobrist[g][holdings[hand][g]];
        --holdings[hand][g];
    }
    hand_total(hand) -= hand_value[g];
    material -= piece_value[g];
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
inline void check_position() {
#ifdef TORVA_DEBUG
    if (const char* fault = position_fault()) {
        std::fprintf(stderr, "position check failed after make/unmake: %s\n", fault);
        std::abort();
    }
#endif
}

static_assert(PIECE_SLOTS <= 64, "colour_slots holds one bit per slot");
inline uint64_t slot_bit(int slot) { return uint64_t{1} << slot; }

// Slot 0 never holds a piece; with fewer than MAX_PIECES pieces on the board
// one of slots 1..MAX_PIECES is free.
inline int first_free_slot() {
    int s = 1;
    while (piece_squares[s]) ++s;
    return s;
}

void make_drop(const Move& m, MoveUndo& u) {
    const int to = m.to;
    const int d = m.promoted;
    const int hand = white_to_move ? 0 : 1;
    ++piece_count;
    const int s = first_free_slot();
    u.captured_promoted = piece_promoted[s];
    u.captured_slot = 0;
    piece_promoted[s] = 0;
    piece_squares[s] = to;
    piece_slot[to] = s;
    colour_slots[hand] |= slot_bit(s);
    colour_squares[hand] |= square_bit[to];
    hold_key ^= zobrist[d][holdings[hand][d]];
    --holdings[hand][d];
    hand_total(hand) -= hand_value[d];
    board[to] = d;
    piece_sets[d] |= square_bit[to];
    hash_key ^= zobrist[d][to];
    white_to_move ^= 1;
    ++ply;
}

void unmake_drop(const Move& m, const MoveUndo& u) {
    const int to = m.to;
    const int d = m.promoted;
    const int hand = white_to_move;  // the side that dropped is not to move now
    const int s = piece_slot[to];
    piece_promoted[s] = u.captured_promoted;
    piece_squares[s] = 0;
    --piece_count;
    piece_slot[to] = 0;
    colour_slots[hand] &= ~slot_bit(s);
    colour_squares[hand] &= ~square_bit[to];
    int count = ++holdings[hand][d];
    hold_key ^= zobrist[d][count];
    hand_total(hand) += hand_value[d];
    board[to] = m.captured;
    piece_sets[d] &= ~square_bit[to];
    hash_key ^= zobrist[d][to];
    white_to_move ^= 1;
}

// Make, step 1: the captured piece (if any) leaves its slot and the mover's
// slot follows it to the target square.
inline int move_in_piece_list(int from, int to, MoveUndo& u) {
    const int c = piece_slot[to];
    u.captured_promoted = piece_promoted[c];
    piece_squares[c] = 0;
    u.captured_slot = c;
    const int f = piece_slot[from];
    piece_slot[to] = f;
    piece_squares[f] = to;
    piece_slot[from] = 0;
    return f;
}

// Make, step 2: an ordinary capture takes x off the target square.
inline void take_captured(int x, int to, MoveUndo& u, int mover_white, int hand) {
    if (rules().capture_credit) credit_capture(gain_of(x, u.captured_promoted, mover_white), hand, u);
    material -= piece_value[x];
    hash_key ^= zobrist[x][to];
    piece_sets[x] &= ~square_bit[to];
    --piece_count;
}

inline void move_piece(int p, int from, int to) {
    hash_key ^= zobrist[p][to] ^ zobrist[p][from];
    board[to] = p;
    board[from] = Empty;
    piece_sets[p] ^= square_bit[from] | square_bit[to];
}

void make_promotion(const Move& m, int p, int f) {
    const int q = m.promoted;
    piece_promoted[f] = 1;
    board[m.to] = q;
    board[m.from] = Empty;
    piece_sets[p] &= ~square_bit[m.from];
    piece_sets[q] |= square_bit[m.to];
    hash_key ^= zobrist[q][m.to] ^ zobrist[p][m.from];
    material += piece_value[q] - piece_value[p];
}

void make_en_passant(const Move& m, int p, MoveUndo& u, int mover_white, int hand) {
    const int e = mover_white ? m.to - 12 : m.to + 12;
    const int y = board[e];
    hash_key ^= zobrist[y][e] ^ zobrist[p][m.to] ^ zobrist[p][m.from];
    material -= piece_value[y];
    board[m.to] = p;
    board[m.from] = Empty;
    piece_sets[p] ^= square_bit[m.from] | square_bit[m.to];
    piece_sets[y] &= ~square_bit[e];
    if (rules().capture_credit) credit_capture(mover_white ? WhitePawn : BlackPawn, hand, u);
    --piece_count;
    ++moved_count[e];
    board[e] = Empty;
    u.captured_slot = piece_slot[e];
    piece_slot[e] = 0;
    piece_squares[u.captured_slot] = 0;
    colour_slots[1 - hand] &= ~slot_bit(u.captured_slot);
    colour_squares[1 - hand] &= ~square_bit[e];
}

void make_pawn_move(const Move& m, int p, int f, MoveUndo& u, int mover_white, int hand) {
    if (m.promoted) {
        make_promotion(m, p, f);
    } else if (m.ep) {
        make_en_passant(m, p, u, mover_white, hand);
    } else {
        if (m.to - m.from == 24 || m.from - m.to == 24) ep_square = (m.from + m.to) / 2;
        move_piece(p, m.from, m.to);
    }
}

void make_castle_rook(int castled) {
    const RookJump& j = rook_jumps[castled];
    ++moved_count[j.from];
    ++moved_count[j.to];
    board[j.from] = Empty;
    board[j.to] = j.rook;
    piece_sets[j.rook] ^= square_bit[j.from] | square_bit[j.to];
    if (castled <= 2) white_castled = castled;
    else black_castled = castled;
    colour_squares[castled <= 2 ? 0 : 1] ^= square_bit[j.from] | square_bit[j.to];
    const int rs = piece_slot[j.from];
    piece_squares[rs] = j.to;
    piece_slot[j.to] = rs;
    piece_slot[j.from] = 0;
    hash_key ^= zobrist[j.rook][j.to] ^ zobrist[j.rook][j.from];
}

void make_king_move(const Move& m, int p, int mover_white) {
    board[m.to] = p;
    board[m.from] = Empty;
    piece_sets[p] ^= square_bit[m.from] | square_bit[m.to];
    // Suicide kings are ordinary pieces and may be several: no king square
    // is kept there, so unmake restores it exactly.
    if (!rules().kings_ordinary) {
        if (mover_white) white_king_square = m.to;
        else black_king_square = m.to;
    }
    hash_key ^= zobrist[p][m.to] ^ zobrist[p][m.from];
    if (m.castled) make_castle_rook(m.castled);
}

// Unmake, step 1: the mover's slot goes back to its square and the captured
// piece's slot (returned) to the target square.
inline int restore_piece_list(int from, int to, const MoveUndo& u, int* mover_slot) {
    int cs = u.captured_slot;
    // Inside a search the captured piece's slot is still free. A game move
    // taken back after the front end rebuilt the piece list may find it in
    // use; the captured piece then returns into a free slot.
    if (cs && piece_squares[cs]) cs = first_free_slot();

    const int f = piece_slot[to];
    piece_slot[from] = f;
    piece_slot[to] = cs;
    piece_squares[cs] = to;
    piece_promoted[cs] = u.captured_promoted;
    piece_squares[f] = from;
    // Slot 0 stands for "no piece" and must stay free.
    piece_squares[0] = 0;
    *mover_slot = f;
    return cs;
}

// Unmake, step 2: an ordinary capture puts the captured piece back.
inline void return_captured(int captured, int to, const MoveUndo& u, int mover_white, int hand) {
    if (rules().capture_credit) debit_capture(gain_of(captured, u.captured_promoted, mover_white), hand, u);
    hash_key ^= zobrist[captured][to];
    material += piece_value[captured];
    piece_sets[captured] |= square_bit[to];
    ++piece_count;
}

void unmake_promotion(const Move& m, int f, int mover_white) {
    const int q = m.promoted;
    const int pawn = mover_white ? WhitePawn : BlackPawn;
    board[m.to] = m.captured;
    board[m.from] = pawn;
    piece_sets[q] &= ~square_bit[m.to];
    piece_sets[pawn] |= square_bit[m.from];
    hash_key ^= zobrist[q][m.to] ^ zobrist[pawn][m.from];
    material += piece_value[pawn] - piece_value[q];
    // The pawn is a pawn again, so a later capture of it must not count
    // it as a promoted piece (and the position is restored exactly).
    piece_promoted[f] = 0;
}

void unmake_en_passant(const Move& m, int p, int cs, const MoveUndo& u, int mover_white, int hand) {
    const int e = mover_white ? m.to - 12 : m.to + 12;
    const int captured = m.captured;
    hash_key ^= zobrist[p][m.from] ^ zobrist[captured][e] ^ zobrist[p][m.to];
    material += piece_value[captured];
    board[m.to] = Empty;
    board[m.from] = p;
    piece_sets[p] ^= square_bit[m.from] | square_bit[m.to];
    piece_sets[captured] |= square_bit[e];
    if (rules().capture_credit) debit_capture(mover_white ? WhitePawn : BlackPawn, hand, u);
    ++piece_count;
    --moved_count[e];
    piece_slot[e] = cs;
    board[e] = captured;
    piece_squares[cs] = e;
    piece_slot[m.to] = 0;
    colour_slots[1 - hand] |= slot_bit(cs);
    colour_squares[1 - hand] |= square_bit[e];
}

void unmake_plain_move(const Move& m, int p) {
    board[m.from] = p;
    board[m.to] = m.captured;
    piece_sets[p] ^= square_bit[m.from] | square_bit[m.to];
    hash_key ^= zobrist[p][m.from] ^ zobrist[p][m.to];
}

void unmake_castle_rook(int castled) {
    const RookJump& j = rook_jumps[castled];
    --moved_count[j.from];
    --moved_count[j.to];
    const int rs = piece_slot[j.to];
    piece_slot[j.from] = rs;
    piece_squares[rs] = j.from;
    piece_slot[j.to] = 0;
    board[j.from] = j.rook;
    board[j.to] = Empty;
    piece_sets[j.rook] ^= square_bit[j.from] | square_bit[j.to];
    hash_key ^= zobrist[j.rook][j.to] ^ zobrist[j.rook][j.from];
    if (castled <= 2) white_castled = 0;
    else black_castled = 0;
    colour_squares[castled <= 2 ? 0 : 1] ^= square_bit[j.from] | square_bit[j.to];
}

void unmake_king_move(const Move& m, int p, int mover_white) {
    board[m.to] = m.captured;
    board[m.from] = p;
    piece_sets[p] ^= square_bit[m.from] | square_bit[m.to];
    if (!rules().kings_ordinary) {
        if (mover_white) white_king_square = m.from;
        else black_king_square = m.from;
    }
    hash_key ^= zobrist[p][m.from] ^ zobrist[p][m.to];
    if (m.castled) unmake_castle_rook(m.castled);
}

}  // namespace

void make_move(const MoveList list, int i) {
    const Move& m = list[i];
    MoveUndo& u = undo_stack[ply];
    const int from = m.from;
    const int to = m.to;
    u.ep_square = ep_square;
    ep_square = 0;
    u.fifty_count = fifty_count;
    u.hand_full = 0;
    const int p = board[from];
    const int x = board[to];
    fifty_count = (is_pawn(p) || x != Empty) ? 0 : fifty_count + 1;

    if (from == 0) {
        make_drop(m, u);
        check_position();
        return;
    }

    const int mover_white = white_to_move;
    const int hand = mover_white ? 0 : 1;
    const int f = move_in_piece_list(from, to, u);
    colour_squares[hand] ^= square_bit[from] | square_bit[to];
    if (x != Empty && !m.ep) {
        colour_slots[1 - hand] &= ~slot_bit(u.captured_slot);
        colour_squares[1 - hand] &= ~square_bit[to];
        take_captured(x, to, u, mover_white, hand);
    }

    if (is_pawn(p)) make_pawn_move(m, p, f, u, mover_white, hand);
    else if (is_king(p)) make_king_move(m, p, mover_white);
    else move_piece(p, from, to);

    ++moved_count[from];
    ++moved_count[to];
    white_to_move ^= 1;
    ++ply;
    check_position();
}

void unmake_move(const MoveList list, int i) {
    const Move& m = list[i];
    --ply;
    const MoveUndo& u = undo_stack[ply];
    ep_square = u.ep_square;
    fifty_count = u.fifty_count;

    if (m.from == 0) {
        unmake_drop(m, u);
        check_position();
        return;
    }

    const int from = m.from;
    const int to = m.to;
    const int mover_white = white_to_move ^ 1;
    const int hand = mover_white ? 0 : 1;
    int f = 0;
    const int cs = restore_piece_list(from, to, u, &f);
    colour_squares[hand] ^= square_bit[from] | square_bit[to];
    if (m.captured != Empty && !m.ep) {
        colour_slots[1 - hand] |= slot_bit(cs);
        colour_squares[1 - hand] |= square_bit[to];
        return_captured(m.captured, to, u, mover_white, hand);
    }

    const int p = board[to];
    if (m.promoted) unmake_promotion(m, f, mover_white);
    else if (m.ep) unmake_en_passant(m, p, cs, u, mover_white, hand);
    else if (is_king(p)) unmake_king_move(m, p, mover_white);
    else unmake_plain_move(m, p);

    --moved_count[from];
    --moved_count[to];
    white_to_move ^= 1;
    check_position();
}

uint32_t key_after_move(const Move& m) {
    const int from = m.from;
    const int to = m.to;
    uint32_t key = hash_key;
    if (from == 0) return key ^ zobrist[m.promoted][to];
    const int p = board[from];
    const int x = board[to];
    if (x != Empty && !m.ep) key ^= zobrist[x][to];
    if (is_pawn(p) && m.promoted) return key ^ zobrist[m.promoted][to] ^ zobrist[p][from];
    key ^= zobrist[p][to] ^ zobrist[p][from];
    if (is_pawn(p) && m.ep) {
        const int e = white_to_move ? to - 12 : to + 12;
        key ^= zobrist[board[e]][e];
    } else if (is_king(p) && m.castled) {
        const RookJump& j = rook_jumps[m.castled];
        key ^= zobrist[j.rook][j.to] ^ zobrist[j.rook][j.from];
    }
    return key;
}
