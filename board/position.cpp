/*
 * Sets up, edits, copies and checks positions together with the fields derived from them. The
 * board array is the source: rebuild_piece_list derives slots, sets and material from it, and
 * compute_keys derives the hash keys, so code that writes the board directly must have both
 * brought up to date. The piece values and the Zobrist table are globals shared by every position,
 * and they have to be filled before material or keys are computed from them. position_fault
 * recomputes the derived fields and names the first that disagrees.
 */
#include "board/position.h"

#include <cstdlib>
#include <cstring>

#include "board/holdings.h"
#include "board/movegen.h"
#include "board/state.h"
#include "board/variant.h"


int variant = Normal;
// Indexed by piece code, black values negative, so a plain sum is white minus black: a white rook
// against a black knight gives 300 - 310 = -10.
int piece_value[PIECE_CODES] = {0,    100, -100, 310, -310, 4000, -4000,
                                300, -300, 900, -900, 325, -325, 0};
// Kept apart from piece_value; set_piece_values does not touch it.
int hand_value[PIECE_CODES] = {0,   100, -100, 210, -210, 0,    0,
                               250, -250, 450, -450, 230, -230, 0};

uint32_t zobrist[ZOBRIST_ROWS][BOARD_CELLS];

// Variants not named here use the normal table. Material already summed in a position keeps the
// old values until rebuild_piece_list runs.
void set_piece_values(int for_variant) {
    const std::array<int, PIECE_CODES>* table = &normal_piece_values;
    if (for_variant == Crazyhouse || for_variant == Bughouse) table = &crazyhouse_piece_values;
    if (for_variant == Suicide || for_variant == Losers) table = &suicide_piece_values;
    for (int p = 0; p < PIECE_CODES; ++p) piece_value[p] = (*table)[p];
}

namespace {

// Shared by init_zobrist and next_random: init_zobrist reseeds it, so a seed set before that call
// is lost.
uint32_t lcg_state;

int lcg_next() {
    // The unsigned arithmetic wraps modulo 2^32 by design. The result comes from bits 16 to 30,
    // range 0 to 32767, because the low bits of such a generator repeat after short periods.
    lcg_state = lcg_state * 214013u + 2531011u;
    return static_cast<int>((lcg_state >> 16) & 0x7fff);
}

}  // namespace

void seed_random(uint32_t seed) { lcg_state = seed; }
int next_random() { return lcg_next(); }

void init_zobrist(Position& pos) {
    // The fixed seed gives the same table on every run. Changing it, or the order of the draws
    // below, changes every key.
    lcg_state = 1234;
    for (int row = 0; row < ZOBRIST_ROWS; ++row)
        for (int sq = 0; sq < BOARD_CELLS; ++sq) {
            // Two statements fix the order of the draws; inside one expression the order of the
            // two calls would be unspecified. Each draw has 15 bits, so bits 15 and 31 of an entry
            // are always 0.
            uint32_t high = static_cast<uint32_t>(lcg_next());
            uint32_t low = static_cast<uint32_t>(lcg_next());
            zobrist[row][sq] = (high << 16) + low;
        }
    pos.hash_key = HASH_KEY_START;
    // Chosen so that hash_key equals key_base ^ board_pieces_key(pos), the relation position_fault
    // tests.
    pos.key_base = HASH_KEY_START ^ board_pieces_key(pos);
}

// Unlike board_pieces_key, this also mixes in the empty squares and the frame. Those extra terms
// end up in key_base, so two hash keys can be compared by their pieces only when they share the
// same key_base.
void compute_keys(Position& pos) {
    uint32_t key = HASH_KEY_START;
    for (int sq = 0; sq < BOARD_CELLS; ++sq) key ^= zobrist[pos.board[sq]][sq];
    pos.hash_key = key;
    pos.key_base = key ^ board_pieces_key(pos);
    pos.hold_key = hold_key_of_hands(pos);
}

// Covers the pieces alone: side to move, castling rights and the en-passant square are not part of
// it.
uint32_t board_pieces_key(const Position& pos) {
    uint32_t key = 0;
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq)
        if (is_piece(pos.board[sq])) key ^= zobrist[pos.board[sq]][sq];
    return key;
}

int board_material(const Position& pos) {
    int material = 0;
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq)
        if (is_piece(pos.board[sq])) material += piece_value[pos.board[sq]];
    return material;
}

// Hand 1 is counted with black's codes, so its pieces subtract: two black pawns at 100 give -200.
// It uses piece_value, not hand_value.
int hands_material(const Position& pos) {
    int material = 0;
    for (int hand = 0; hand < 2; ++hand)
        for (int p = WhitePawn; p <= BlackBishop; ++p) material += pos.holdings[hand][p] * piece_value[p];
    return material;
}

// With empty hands this is the start value; with pieces in hand (a set-up
// position in a running crazyhouse game) the key still describes the hands,
// so transposition entries never mix positions with different hands.
uint32_t hold_key_of_hands(const Position& pos) {
    uint32_t key = HOLD_KEY_START;
    for (int hand = 0; hand < 2; ++hand)
        for (int p = WhitePawn; p <= BlackBishop; ++p) {
            int count = pos.holdings[hand][p];
            // Bounds the column index used below; counts above the limit share one key.
            if (count > HAND_LIMIT) count = HAND_LIMIT;
            // The column stands for the how-manieth piece, not a square. Two knights give column 1
            // ^ column 2, so a third changes the key by the single term of column 3.
            for (int n = 1; n <= count; ++n) key ^= zobrist[p][n];
        }
    return key;
}

namespace {

// White's codes from the a-file to the h-file; each black code is one higher, which the set-up
// uses for the eighth rank.
constexpr int back_rank[8] = {WhiteRook, WhiteKnight, WhiteBishop, WhiteQueen,
                              WhiteKing, WhiteBishop, WhiteKnight, WhiteRook};

void fill_frame_and_empty(Position& pos) {
    for (int sq = 0; sq < BOARD_CELLS; ++sq) pos.board[sq] = on_board(sq) ? Empty : OffBoard;
}

}  // namespace

// Besides the board this resets state kept outside the position: the result, the phase and the
// book line. The hash keys are not set here; compute_keys derives them from the finished board.
void new_game_position(Position& pos) {
    fill_frame_and_empty(pos);
    for (int f = 0; f < 8; ++f) {
        pos.board[make_square(f, 0)] = back_rank[f];
        pos.board[make_square(f, 1)] = WhitePawn;
        pos.board[make_square(f, 6)] = BlackPawn;
        pos.board[make_square(f, 7)] = back_rank[f] + 1;
    }
    std::memset(pos.moved_count, 0, sizeof pos.moved_count);
    // Must come before rebuild_piece_list, which carries these flags over by square: a promoted
    // piece that ended the last game on d1 would otherwise mark the new queen.
    std::memset(pos.piece_promoted, 0, sizeof pos.piece_promoted);
    std::memset(pos.holdings, 0, sizeof pos.holdings);
    pos.white_to_move = 1;
    pos.ep_square = 0;
    pos.white_king_square = E1;
    pos.black_king_square = E8;
    pos.white_castled = pos.black_castled = 0;
    game_result = InProgress;
    pos.piece_count = 32;
    pos.material = 0;
    pos.white_hand_value = pos.black_hand_value = 0;
    // The hands must already be empty, since their material enters material_base.
    rebuild_piece_list(pos);
    book_learn_key = 0;
    book_line_plies = 0;
    book_line[0] = 0;
    pos.fifty_count = 0;
    game_phase = Opening;
}

// Renumbers the slots from 1 in square order, so a slot number held from before the call is no
// longer valid.
void rebuild_piece_list(Position& pos) {
    // The promoted flags belong to slots, which are about to change, so they are remembered by
    // square in between.
    bool promoted_on[BOARD_CELLS] = {};
    for (int slot = 1; slot < PIECE_SLOTS; ++slot)
        if (pos.piece_squares[slot] && pos.piece_promoted[slot]) promoted_on[pos.piece_squares[slot]] = true;
    std::memset(pos.piece_squares, 0, sizeof pos.piece_squares);
    std::memset(pos.piece_promoted, 0, sizeof pos.piece_promoted);
    pos.piece_count = 0;
    pos.material = 0;
    // 0 is a frame cell and serves as "not seen". Without a king of a colour, its old king square
    // stays.
    int white_king_seen = 0, black_king_seen = 0;
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq) {
        int p = pos.board[sq];
        if (p == WhiteKing && !white_king_seen) white_king_seen = sq;
        if (p == BlackKing && !black_king_seen) black_king_seen = sq;
        // Pieces beyond MAX_PIECES stay on the board without a slot and are missing from the sets
        // and the material.
        if (is_piece(p) && pos.piece_count < MAX_PIECES) {
            int slot = ++pos.piece_count;
            pos.piece_squares[slot] = sq;
            pos.piece_slot[sq] = slot;
            pos.material += piece_value[p];
            pos.piece_promoted[slot] = promoted_on[sq] ? 1 : 0;
        } else {
            pos.piece_slot[sq] = 0;
        }
    }
    pos.colour_slots[0] = pos.colour_slots[1] = 0;
    pos.colour_squares[0] = pos.colour_squares[1] = 0;
    for (SquareSet& set : pos.piece_sets) set = 0;
    for (int slot = 1; slot <= pos.piece_count; ++slot) {
        const int sq = pos.piece_squares[slot];
        const int c = is_white_piece(pos.board[sq]) ? 0 : 1;
        // One bit per slot in a 64-bit word, so slot numbers must stay below 64.
        pos.colour_slots[c] |= uint64_t{1} << slot;
        pos.colour_squares[c] |= square_bit[sq];
        pos.piece_sets[pos.board[sq]] |= square_bit[sq];
    }
    // A king square left behind by edit mode (the king removed, another one
    // placed) points at the king that is actually there.
    if (white_king_seen && pos.board[pos.white_king_square] != WhiteKing) pos.white_king_square = white_king_seen;
    if (black_king_seen && pos.board[pos.black_king_square] != BlackKing) pos.black_king_square = black_king_seen;
    // The part of material that board and hands do not account for. The sum above covers the board
    // only, so one white pawn in hand at 100 gives a base of -100.
    pos.material_base = pos.material - board_material(pos) - hands_material(pos);
}

// The side to move and both king squares keep their old values; edit_place_piece sets a king
// square once a king is placed.
void clear_board(Position& pos) {
    fill_frame_and_empty(pos);
    std::memset(pos.moved_count, 0, sizeof pos.moved_count);
    pos.ep_square = 0;
    pos.piece_count = 0;
    pos.material = 0;
    std::memset(pos.piece_promoted, 0, sizeof pos.piece_promoted);
    std::memset(pos.holdings, 0, sizeof pos.holdings);
    pos.white_hand_value = pos.black_hand_value = 0;
    book_learn_key = 0;
    pos.fifty_count = 0;
    rebuild_piece_list(pos);
}

namespace {

// Counts the board itself, because piece_count lags behind while edits are being made.
int pieces_on_board(const Position& pos) {
    int n = 0;
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq) n += is_piece(pos.board[sq]);
    return n;
}

}  // namespace

// Returns 0 only for a square off the board. An unknown letter or a full board still returns the
// square, though nothing was placed. Letters must be lower case, and a nonzero colour means black.
int edit_place_piece(Position& pos, int colour, int letter, int file_letter, int rank_digit) {
    if (file_letter < 'a' || file_letter > 'h' || rank_digit < '1' || rank_digit > '8') return 0;
    int sq = make_square(file_letter - 'a', rank_digit - '1');
    int piece = 0;
    switch (letter) {
        case 'b': piece = WhiteBishop; break;
        case 'k': piece = WhiteKing; break;
        case 'n': piece = WhiteKnight; break;
        case 'p': piece = WhitePawn; break;
        case 'q': piece = WhiteQueen; break;
        case 'r': piece = WhiteRook; break;
        case 'x': piece = Empty; break;
        default: return sq;
    }
    // Empty is left alone because Empty + 1 is no valid code.
    if (colour && piece != Empty) piece += 1;
    // The piece list holds MAX_PIECES; a board that is full keeps its pieces.
    if (is_piece(piece) && !is_piece(pos.board[sq]) && pieces_on_board(pos) >= MAX_PIECES) return sq;
    // The new piece is no promoted one, whatever stood there before.
    if (pos.piece_slot[sq]) pos.piece_promoted[pos.piece_slot[sq]] = 0;
    pos.board[sq] = piece;
    // With several kings of a colour, the one placed last is the one recorded.
    if (piece == WhiteKing) pos.white_king_square = sq;
    if (piece == BlackKing) pos.black_king_square = sq;
    return sq;
}

// Reports a second king of either colour, not an absent one. Variants that treat kings as ordinary
// pieces may have several.
bool has_surplus_king(const Position& pos) {
    if (rules().kings_ordinary) return false;
    int white_kings = 0, black_kings = 0;
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq) {
        white_kings += pos.board[sq] == WhiteKing;
        black_kings += pos.board[sq] == BlackKing;
    }
    return white_kings > 1 || black_kings > 1;
}

namespace {

// Taking the arrays by reference makes a difference in type or length a compile error, and lets
// sizeof give the whole array rather than a pointer.
template <typename T, size_t N>
void copy_array(T (&to)[N], const T (&from)[N]) {
    std::memcpy(to, from, sizeof to);
}

}  // namespace

namespace {

bool right_open(const Position& pos, int king_square, int king, int rook_square, int rook) {
    // The counts are kept per square, so both squares need a zero count as well as the right
    // piece.
    return pos.board[king_square] == king && !pos.moved_count[king_square] && pos.board[rook_square] == rook &&
           !pos.moved_count[rook_square];
}

}  // namespace

// Bits 1 and 2 are white's short and long castling, 4 and 8 black's; the start position gives 15.
// Whether the path is free or attacked is not looked at.
int castling_rights(const Position& pos) {
    return (right_open(pos, E1, WhiteKing, H1, WhiteRook) ? 1 : 0) |
           (right_open(pos, E1, WhiteKing, A1, WhiteRook) ? 2 : 0) |
           (right_open(pos, E8, BlackKing, H8, BlackRook) ? 4 : 0) |
           (right_open(pos, E8, BlackKing, A8, BlackRook) ? 8 : 0);
}


namespace {

// Snapshot and position hold the same fields under the same names; one copy
// serves both directions, so a field added to one is not missed in the other.
template <typename To, typename From>
void copy_position_fields(To& to, const From& from) {
    // ply is not among the copied fields, so restoring a position leaves it as it is.
    copy_array(to.board, from.board);
    to.white_to_move = from.white_to_move;
    to.ep_square = from.ep_square;
    to.fifty_count = from.fifty_count;
    copy_array(to.moved_count, from.moved_count);
    to.white_castled = from.white_castled;
    to.black_castled = from.black_castled;
    to.white_king_square = from.white_king_square;
    to.black_king_square = from.black_king_square;
    copy_array(to.piece_squares, from.piece_squares);
    copy_array(to.piece_slot, from.piece_slot);
    copy_array(to.piece_promoted, from.piece_promoted);
    to.piece_count = from.piece_count;
    to.material = from.material;
    copy_array(to.colour_slots, from.colour_slots);
    copy_array(to.colour_squares, from.colour_squares);
    copy_array(to.piece_sets, from.piece_sets);
    std::memcpy(to.holdings, from.holdings, sizeof to.holdings);
    to.white_hand_value = from.white_hand_value;
    to.black_hand_value = from.black_hand_value;
    to.hash_key = from.hash_key;
    to.hold_key = from.hold_key;
    to.key_base = from.key_base;
    to.material_base = from.material_base;
}

}  // namespace

void save_position(const Position& pos, PositionSnapshot& s) { copy_position_fields(s, pos); }

// The slots, sets and keys come back with the board, so no rebuild is needed afterwards.
void restore_position(Position& pos, const PositionSnapshot& s) { copy_position_fields(pos, s); }

// The first check the derived fields fail, by name; nullptr when all hold.
const char* position_fault(const Position& pos) {
    for (int sq = 0; sq < BOARD_CELLS; ++sq) {
        int p = pos.board[sq];
        // This pass has to come first: the later ones use the codes on the board as array indexes.
        if (on_board(sq) ? (p < WhitePawn || p > Empty) : p != OffBoard) return "a cell holds no valid code";
    }
    if (pos.piece_count < 0 || pos.piece_count > MAX_PIECES || pos.piece_squares[0] != 0) return "piece count";
    int live = 0;
    for (int slot = 1; slot < PIECE_SLOTS; ++slot) {
        int sq = pos.piece_squares[slot];
        if (!sq) continue;
        ++live;
        // Two slots cannot both claim one square, as piece_slot holds a single number and one of
        // them would fail.
        if (!on_board(sq) || !is_piece(pos.board[sq]) || pos.piece_slot[sq] != slot)
            return "a piece slot and its square disagree";
    }
    if (live != pos.piece_count) return "live slots and piece count";
    // The sets are recomputed from the slots only now that each live slot is known to name a real
    // piece.
    uint64_t slots[2] = {0, 0};
    SquareSet squares[2] = {0, 0};
    SquareSet sets[PIECE_CODES] = {};
    for (int slot = 1; slot < PIECE_SLOTS; ++slot) {
        const int sq = pos.piece_squares[slot];
        if (!sq) continue;
        const int c = is_white_piece(pos.board[sq]) ? 0 : 1;
        slots[c] |= uint64_t{1} << slot;
        squares[c] |= square_bit[sq];
        sets[pos.board[sq]] |= square_bit[sq];
    }
    for (int c = 0; c < 2; ++c)
        if (slots[c] != pos.colour_slots[c] || squares[c] != pos.colour_squares[c]) return "colour sets";
    for (int p = 0; p < PIECE_CODES; ++p)
        if (sets[p] != pos.piece_sets[p]) return "piece sets";
    int white_kings = 0, black_kings = 0;
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq) {
        if (!on_board(sq) || !is_piece(pos.board[sq])) continue;
        int slot = pos.piece_slot[sq];
        // The opposite direction: the loop over the slots cannot notice a piece that none of them
        // points to.
        if (slot < 1 || slot >= PIECE_SLOTS || pos.piece_squares[slot] != sq) return "a piece on the board has no slot";
        white_kings += pos.board[sq] == WhiteKing;
        black_kings += pos.board[sq] == BlackKing;
    }
    // Suicide promotes to kings and captures them, so its king squares are
    // not kept.
    if (variant != Suicide) {
        // A side without a king passes, as its king square has nothing to point at.
        if (white_kings && pos.board[pos.white_king_square] != WhiteKing) return "white king square";
        if (black_kings && pos.board[pos.black_king_square] != BlackKing) return "black king square";
    }
    for (int hand = 0; hand < 2; ++hand)
        for (int p = 0; p < 16; ++p) {
            // All 16 columns are read, including those past BlackBishop, which must stay 0. Hand 0
            // may hold white codes only and hand 1 black ones, never kings.
            int count = pos.holdings[hand][p];
            if (count < 0 || count > HAND_LIMIT) return "hand count";
            bool own_code = hand == 0 ? is_white_piece(p) : is_black_piece(p);
            if (count && (!own_code || is_king(p) || p > BlackBishop)) return "a hand holds a piece it may not";
        }
    // The counts are within HAND_LIMIT by now, so the clamp in hold_key_of_hands hides nothing.
    if (pos.hold_key != hold_key_of_hands(pos)) return "hold key";
#ifdef TORVA_DEBUG
    // The key and the material against what the board and the hands give,
    // with the terms no move changes (see key_base).
    if (pos.hash_key != (pos.key_base ^ board_pieces_key(pos))) return "key";
    if (pos.material != board_material(pos) + hands_material(pos) + pos.material_base) return "material";
#endif
    // 0 means none. Otherwise it is the square a double push passed over: e2e4 leaves e3, on rank
    // 3, and e7e5 leaves e6, on rank 6.
    if (pos.ep_square && rank_of[pos.ep_square] != 3 && rank_of[pos.ep_square] != 6) return "en-passant square";
    if (pos.ply < 0 || pos.ply > MAX_PLY) return "ply";
    return nullptr;
}

bool position_ok(const Position& pos) { return position_fault(pos) == nullptr; }
