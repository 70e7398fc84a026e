// The Position type, its fixed tables and keys, and the operations that put
// a position on the board (new game, edit mode). The game loop owns the
// game's position (frontend/loop.h); everything below takes it by reference.
#pragma once

#include <array>
#include <cstdint>

#include "board/bitboard.h"
#include "board/types.h"

inline constexpr uint32_t HASH_KEY_START = 0xdeadbeef;
inline constexpr uint32_t HOLD_KEY_START = 0xc0ffee00;

// ---- The position ------------------------------------------------------
// Everything a move changes: the board, side to move, en passant, the fifty
// count, castling state, keys, the piece list and its sets, material, the
// hands and the undo stack with its index ply.
struct Position {
    int board[BOARD_CELLS]{};
    int white_to_move = 1;       // 1 white, 0 black
    int ep_square = 0;           // square an en-passant capture lands on, 0 none
    int fifty_count = 0;         // plies since the last capture or pawn move
    int ply = 0;                 // index into undo_stack
    int moved_count[BOARD_CELLS]{};
    int white_castled = 0;       // 0, 1 or 2
    int black_castled = 0;       // 0, 3 or 4
    int white_king_square = E1;
    int black_king_square = E8;
    int piece_squares[PIECE_SLOTS]{};   // slot -> square, 0 = free slot
    int piece_slot[BOARD_CELLS]{};      // square -> slot, 0 = none
    int piece_promoted[PIECE_SLOTS]{};  // slot came from a promotion
    int piece_count = 0;
    // Derived from the piece list and kept in step with it by make/unmake
    // and the rebuild, so that generation and evaluation need not walk every
    // slot: the live slots (bit = slot number) and the occupied squares of
    // each colour, index 0 white, 1 black.
    uint64_t colour_slots[2]{};
    SquareSet colour_squares[2]{};
    // The squares of each piece code, kept the same way (OffBoard and Empty
    // stay empty sets).
    SquareSet piece_sets[PIECE_CODES]{};
    int material = 0;
    int holdings[2][16]{};       // [hand: 0 white, 1 black][piece code]
    int white_hand_value = 0;
    int black_hand_value = 0;    // negative
    uint32_t hash_key = HASH_KEY_START;
    uint32_t hold_key = HOLD_KEY_START;
    // What no move changes in the key and in the material, so that checking
    // builds can recompute both (position_fault). The key starts from every
    // cell, empty squares and the frame included, while a move changes only
    // its pieces' terms: key_base is the key less the pieces on the board
    // (the start value, the frame, the squares that were empty when
    // compute_keys last ran, a null move's key). The material is counted
    // from the board by a rebuild and then follows the line: material_base
    // is the material neither on the board nor in a hand (less the hands
    // the rebuild left out, plus captures credited to a side that keeps no
    // piece for them: bughouse, suicide, losers, a full hand).
    uint32_t key_base = HASH_KEY_START;
    int material_base = 0;
    MoveUndo undo_stack[MAX_PLY]{};
    // What the last move generation on this position found: the moves
    // written, whether the side to move could take a king, and in suicide
    // whether captures were compulsory (only captures were written).
    int gen_count = 0;
    int king_capture_found = 0;
    int captures_forced = 0;
};


// The game record, with the keys the repetition test compares, is
// board/record.h.

extern int variant;             // a Variant
extern int piece_value[PIECE_CODES];
extern int hand_value[PIECE_CODES];

// The result when the side to move is mated, and when it mates.
inline int mate_result_against_side_to_move(const Position& pos) { return pos.white_to_move ? BlackMates : WhiteMates; }
inline int mate_result_for_side_to_move(const Position& pos) { return pos.white_to_move ? WhiteMates : BlackMates; }

// ---- Fixed tables ---------------------------------------------------------
inline constexpr std::array<int, BOARD_CELLS> rank_of = [] {
    std::array<int, BOARD_CELLS> t{};
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) t[make_square(f, r)] = r + 1;
    return t;
}();

inline constexpr std::array<int, BOARD_CELLS> file_of = [] {
    std::array<int, BOARD_CELLS> t{};
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) t[make_square(f, r)] = f + 1;
    return t;
}();

constexpr bool on_board(int sq) { return sq >= 0 && sq < BOARD_CELLS && rank_of[sq] != 0; }

inline constexpr std::array<int, 4> rook_dirs = {12, -12, 1, -1};
inline constexpr std::array<int, 4> bishop_dirs = {11, -11, 13, -13};
inline constexpr std::array<int, 8> knight_dirs = {10, -10, 14, -14, 23, -23, 25, -25};

// Material by piece code, per variant family; the command loop installs one
// into piece_value.
inline constexpr std::array<int, PIECE_CODES> normal_piece_values = {
    0, 100, -100, 310, -310, 4000, -4000, 300, -300, 900, -900, 325, -325, 0};
inline constexpr std::array<int, PIECE_CODES> crazyhouse_piece_values = {
    0, 100, -100, 210, -210, 4000, -4000, 250, -250, 450, -450, 230, -230, 0};
inline constexpr std::array<int, PIECE_CODES> suicide_piece_values = {
    0, 50, -50, 250, -250, 1000, -1000, 250, -250, 150, -150, 200, -200, 0};

inline constexpr std::array<int, PIECE_CODES> hand_value_default = {
    0, 100, -100, 210, -210, 0, 0, 250, -250, 450, -450, 230, -230, 0};

// Installs the material table of a variant into piece_value.
void set_piece_values(int for_variant);

// ---- Zobrist keys -----------------------------------------------------------
inline constexpr int ZOBRIST_ROWS = 17;
extern uint32_t zobrist[ZOBRIST_ROWS][BOARD_CELLS];

// Fills zobrist from the fixed generator and sets hash_key to its start value.
// The learn files store these keys, so the sequence must never change.
void init_zobrist(Position& pos);
// The program's one random generator, the key generator above: the books
// reseed it from the clock for their choices (after the keys are filled).
void seed_random(uint32_t seed);
int next_random();  // 0..32767
// hash_key from scratch over all 144 cells; hold_key from the hands (the
// start value when both hands are empty).
void compute_keys(Position& pos);
// The hold key that the current hands must have.
uint32_t hold_key_of_hands(const Position& pos);
// The key terms and the material of the pieces on the board, and the
// material of the pieces in the hands.
uint32_t board_pieces_key(const Position& pos);
int board_material(const Position& pos);
int hands_material(const Position& pos);
// A change of the key that no piece makes (the null move's key).
inline void toggle_key(Position& pos, uint32_t key) {
    pos.hash_key ^= key;
    pos.key_base ^= key;
}

// ---- Setting up positions -------------------------------------------------
void new_game_position(Position& pos);
// The position new_game_position sets up, as FEN.
inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Set-up text is read by board/fen.h.
// True when one colour has more than one king outside suicide, where kings
// are ordinary pieces: such a position has no defined king square.
bool has_surplus_king(const Position& pos);
void rebuild_piece_list(Position& pos);
void clear_board(Position& pos);
// colour 0 white, 1 black; letter one of p n b r q k, or x for empty.
// Returns the square written, 0 when the arguments name no square.
int edit_place_piece(Position& pos, int colour, int letter, int file_letter, int rank_digit);

// The whole position (board, side, rights, piece list, hands, keys), kept
// while a command builds a new one that it may have to refuse.

// The four castling rights still open, one bit each (white short, white
// long, black short, black long), as move generation judges them.
int castling_rights(const Position& pos);

struct PositionSnapshot {
    int board[BOARD_CELLS];
    int white_to_move, ep_square, fifty_count;
    int moved_count[BOARD_CELLS];
    int white_castled, black_castled, white_king_square, black_king_square;
    int piece_squares[PIECE_SLOTS], piece_slot[BOARD_CELLS], piece_promoted[PIECE_SLOTS];
    int piece_count, material;
    uint64_t colour_slots[2];
    SquareSet colour_squares[2];
    SquareSet piece_sets[PIECE_CODES];
    int holdings[2][16];
    int white_hand_value, black_hand_value;
    uint32_t hash_key, hold_key;
    uint32_t key_base;
    int material_base;
};
void save_position(const Position& pos, PositionSnapshot& s);
void restore_position(Position& pos, const PositionSnapshot& s);

// Everything about the position that can be checked from the position alone
// (frame, piece list against board, king squares, hand counts and hold key).
// Material and hand values depend on the line played since the last rebuild
// and are checked by the tests instead. Checking builds call it after every
// make and unmake. position_fault names the first check that fails.
const char* position_fault(const Position& pos);
bool position_ok(const Position& pos);
