// Shared types and constants of the engine: squares, piece codes, variants,
// moves and the fixed numbers every subsystem agrees on.
#pragma once

#include <cstdint>

// A square indexes a 12 x 12 mailbox with a two-square frame:
// square = 26 + file + 12 * rank, so a1 = 26 and h8 = 117. Square 0 is
// never on the board and doubles as "no square".
using Square = int;

inline constexpr int BOARD_CELLS = 144;
inline constexpr int RANK_STEP = 12;     // from a square to the one a rank up
inline constexpr int FIRST_SQUARE = 26;  // a1
inline constexpr int LAST_SQUARE = 117;  // h8

enum SquareName : int {
    A1 = 26, B1, C1, D1, E1, F1, G1, H1,
    A8 = 110, B8, C8, D8, E8, F8, G8, H8,
};

constexpr Square make_square(int file, int rank) { return FIRST_SQUARE + file + RANK_STEP * rank; }

// Piece codes: white odd, black even. Empty (13) is odd and OffBoard (0) even,
// so every colour test has to exclude them.
enum Piece : int {
    OffBoard = 0,
    WhitePawn = 1,
    BlackPawn = 2,
    WhiteKnight = 3,
    BlackKnight = 4,
    WhiteKing = 5,
    BlackKing = 6,
    WhiteRook = 7,
    BlackRook = 8,
    WhiteQueen = 9,
    BlackQueen = 10,
    WhiteBishop = 11,
    BlackBishop = 12,
    Empty = 13,
};
inline constexpr int PIECE_CODES = 14;

constexpr bool is_white_piece(int p) { return (p & 1) && p != Empty; }
constexpr bool is_black_piece(int p) { return !(p & 1) && p != OffBoard; }
constexpr bool is_piece(int p) { return p != OffBoard && p != Empty; }
constexpr bool is_pawn(int p) { return p == WhitePawn || p == BlackPawn; }
constexpr bool is_king(int p) { return p == WhiteKing || p == BlackKing; }
// The same kind of piece in the other colour.
constexpr int flip_colour(int p) { return (p & 1) ? p + 1 : p - 1; }

enum Variant : int {
    Crazyhouse = 0,
    Bughouse = 1,
    Normal = 2,
    Suicide = 3,
    Losers = 4,
};

// Result of the game as the front end announces it; the root search writes
// it too.
enum GameResult : int {
    InProgress = 0,
    Draw = 1,
    BlackMates = 2,
    WhiteMates = 3,
    FiftyMoveDraw = 4,
    RepetitionDraw = 5,
};

// A drop has from = 0 and the dropped piece in promoted.
// Eight bytes, so that a generated list stays small in the cache and a move
// is copied in one word.
struct Move {
    int16_t from;
    int16_t to;
    int8_t captured;
    int8_t promoted;
    int8_t castled;  // 0 none, 1 white king side, 2 white queen side, 3/4 black
    int8_t ep;       // 1 for an en-passant capture
};
static_assert(sizeof(Move) == 8, "a move is eight bytes");

inline constexpr Move null_move = {0, 0, 0, 0, 0, 0};

constexpr bool same_move(const Move& a, const Move& b) {
    return a.from == b.from && a.to == b.to && a.captured == b.captured &&
           a.promoted == b.promoted && a.castled == b.castled && a.ep == b.ep;
}
constexpr bool is_null_move(const Move& m) { return same_move(m, null_move); }

struct MoveUndo {
    int captured_slot;
    int captured_promoted;
    int ep_square;
    int fifty_count;
    int hand_full;  // the captured piece found the hand full and was not added
};

// Every caller's move list. Crazyhouse positions with a full hand and an open
// board can pass 300 pseudo-legal moves, so the list is larger than that and
// the generator never writes past it.
inline constexpr int MAX_MOVES = 512;
// What move generation writes: every pseudo-legal move, or the captures and
// promotion pushes only.
enum GenMode : int { AllMoves = 0, CapturesOnly = 1 };

// The position a move is made on and generated from (board/position.h).
struct Position;
using MoveList = Move[MAX_MOVES];

inline constexpr int MAX_PLY = 100;           // undo_stack entries
inline constexpr int MAX_GAME_PLY = 4200;     // game record keys, with room for a search line
inline constexpr int PIECE_SLOTS = 62;        // slot 0 unused, 61 live pieces
inline constexpr int MAX_PIECES = PIECE_SLOTS - 1;
inline constexpr int HAND_LIMIT = 143;        // keys exist for counts 1..143
// Plies without a capture or pawn move after which the fifty-move rule is met.
inline constexpr int FIFTY_MOVE_PLIES = 100;

inline constexpr int MATE = 1000000;
inline constexpr int MATE_BOUND = 999500;     // beyond this a score is a mate
// A null-move reply below -MATE_THREAT: the side to move is being mated.
inline constexpr int MATE_THREAT = 999900;
// A root score beyond this is a mate found: announced, and an iteration that
// proves it shorter than its depth ends the deepening.
inline constexpr int MATE_FOUND = 900000;
inline constexpr int MATE_IN_ONE = MATE - 2;  // the root move mates
inline constexpr int KING_CAPTURE_SCORE = 50000;
