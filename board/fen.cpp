#include "board/fen.h"

#include <cstdio>
#include <cstring>

#include "board/holdings.h"
#include "board/numbers.h"
#include "board/position.h"
#include "board/state.h"
#include "board/variant.h"

namespace {

int piece_from_fen_letter(char c) {
    switch (c) {
        case 'P': return WhitePawn;
        case 'N': return WhiteKnight;
        case 'B': return WhiteBishop;
        case 'R': return WhiteRook;
        case 'Q': return WhiteQueen;
        case 'K': return WhiteKing;
        case 'p': return BlackPawn;
        case 'n': return BlackKnight;
        case 'b': return BlackBishop;
        case 'r': return BlackRook;
        case 'q': return BlackQueen;
        case 'k': return BlackKing;
        default: return 0;
    }
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char* skip_spaces(const char* s) {
    while (*s == ' ') ++s;
    return s;
}

constexpr int rank_starts[8] = {110, 98, 86, 74, 62, 50, 38, 26};

// A half-move count beyond any real game is read as this.
constexpr int FIFTY_COUNT_LIMIT = 1000;

// ---- The placement field ---------------------------------------------------

// What the placement field holds, as read in either mode. The ranks are
// indexed from the eighth; a square is 0 when no piece was read there.
struct Placement {
    char grid[8][8] = {};
    bool promoted[8][8] = {};  // a '~' followed the piece
    // Pieces in hand as the text gives them: a bracketed list after the
    // placement ("...RNBQKBNR[Nn]") or, when lenient, a ninth rank
    // ("...RNBQKBNR/Nn"); the case of a letter gives the colour, '-' stands
    // for an empty list.
    bool has_hand = false;
    int hand[2][16] = {};
    bool well_formed = true;
    const char* error = nullptr;  // strict: the first reason, and reading stops
};

enum class FenMode { Lenient, Strict };

// One reader of the placement field up to the first space. Lenient, squares
// past the eighth file and letters that are no piece are skipped, a ninth
// rank is the hand, and anything amiss only makes the text not well formed;
// strict, the first such thing is the reason the text is refused.
// A '~' after a piece letter marks that piece as promoted (the crazyhouse
// form). The hand, in either form, never lands on the board.
class PlacementReader {
public:
    PlacementReader(FenMode mode, Placement& out) : strict_(mode == FenMode::Strict), p_(out) {}

    const char* read(const char* s) {
        for (; *s && *s != ' '; ++s) {
            if (!step(s)) return s;
            previous_ = *s;
        }
        if (in_brackets_) fault("the hand has no closing bracket");
        else if (strict_) {
            if (!seen_bracket_ && (rank_ != 7 || file_ != 8)) fault("the board does not have 8 ranks of 8 squares");
        } else if ((rank_ == 7 && file_ != 8) || (rank_ != 7 && rank_ != HAND_RANK)) {
            fault("");
        }
        return s;
    }

private:
    static constexpr int HAND_RANK = 8;

    // Strict: records the reason and stops the reading (returns false).
    bool fault(const char* why) {
        p_.well_formed = false;
        if (!strict_) return true;
        if (!p_.error) p_.error = why;
        return false;
    }

    bool hand_letter(char c) {
        if (c == '-') return true;
        const int piece = piece_from_fen_letter(c);
        if (!piece || is_king(piece)) return fault("the hand holds a letter that is no piece");
        p_.hand[is_white_piece(piece) ? 0 : 1][piece] += 1;
        return true;
    }

    bool step(const char* s) {
        const char c = *s;
        if (in_brackets_) {
            if (c != ']') return hand_letter(c);
            in_brackets_ = false;
            if (strict_ && s[1] && s[1] != ' ') return fault("the hand has no closing bracket");
            return true;
        }
        if (c == '~') {
            if (strict_ && !piece_from_fen_letter(previous_)) return fault("a promotion mark follows no piece");
            if (last_rank_ >= 0) p_.promoted[last_rank_][last_file_] = true;
            return true;
        }
        last_rank_ = -1;
        if (c == '[') {
            if (strict_ && (rank_ != 7 || file_ != 8)) return fault("the board does not have 8 ranks of 8 squares");
            in_brackets_ = seen_bracket_ = true;
            p_.has_hand = true;
        } else if (rank_ == HAND_RANK) {
            if (c == '/') return fault("");
            return hand_letter(c);
        } else if (c >= '0' && c <= '9') {
            if (strict_ && (c == '0' || c == '9')) return fault("the board holds a character that is no piece");
            for (int n = c - '0'; n > 0; --n, ++file_)
                if (file_ >= 8 && !fault("a rank of the board is longer than 8 squares")) return false;
        } else if (c == '/') {
            // Lenient, a slash after the eighth rank starts the hand.
            if ((file_ != 8 || (strict_ && rank_ == 7)) && !fault("a rank of the board is not 8 squares"))
                return false;
            ++rank_;
            file_ = 0;
            if (rank_ == HAND_RANK) p_.has_hand = true;
        } else if (is_letter(c)) {
            const int piece = piece_from_fen_letter(c);
            if (!piece && strict_) return fault("the board holds a character that is no piece");
            if (file_ >= 8) {
                if (!fault("a rank of the board is longer than 8 squares")) return false;
            } else if (piece) {
                p_.grid[rank_][file_] = c;
                last_rank_ = rank_;
                last_file_ = file_;
            }
            ++file_;
        } else if (strict_) {
            return fault("the board holds a character that is no piece");
        }
        return true;
    }

    bool strict_;
    Placement& p_;
    int rank_ = 0;
    int file_ = 0;
    int last_rank_ = -1;  // the square of the piece just read, for a '~'
    int last_file_ = 0;
    char previous_ = 0;
    bool in_brackets_ = false;
    bool seen_bracket_ = false;
};

// An en-passant square is real only when the enemy pawn that just passed
// over it stands in front of it, and the square it came from and the square
// itself are empty; rank_number is the square's rank, 1 to 8.
bool en_passant_fits(const char grid[8][8], bool white_to_move, int file, int rank_number) {
    if (rank_number != (white_to_move ? 6 : 3)) return false;
    const int ahead = white_to_move ? 1 : -1;  // towards the side that just moved
    const char pawn = white_to_move ? 'p' : 'P';
    const int r = 8 - rank_number;
    return !grid[r][file] && !grid[r - ahead][file] && grid[r + ahead][file] == pawn;
}

// ---- Lenient ---------------------------------------------------------------

// Puts the placement's pieces on the board: the first MAX_PIECES of them in
// the order of the text, the rest skipped.
void place_pieces(Position& pos, const Placement& p, bool& well_formed, bool promoted_on[BOARD_CELLS]) {
    int pieces = 0;
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
            const int piece = piece_from_fen_letter(p.grid[r][f]);
            if (!piece) continue;
            const int sq = rank_starts[r] + f;
            if (pieces >= MAX_PIECES) {
                well_formed = false;
                continue;
            }
            pos.board[sq] = piece;
            ++pieces;
            if (piece == WhiteKing) pos.white_king_square = sq;
            if (piece == BlackKing) pos.black_king_square = sq;
            // Only a piece a pawn can become carries the mark.
            if (p.promoted[r][f] && !is_pawn(piece) && !is_king(piece)) promoted_on[sq] = true;
        }
}

const char* read_en_passant(Position& pos, const char* s, bool& well_formed) {
    pos.ep_square = 0;
    if (!*s) {
        well_formed = false;
        return s;
    }
    if (*s == '-') return s + 1;
    int file = s[0] - 'a';
    int rank = s[1] ? s[1] - '1' : -1;
    if (file >= 0 && file < 8 && rank >= 0 && rank < 8) {
        const int sq = make_square(file, rank);
        const int forward = pos.white_to_move ? RANK_STEP : -RANK_STEP;  // the side to move's direction
        const int pawn = pos.white_to_move ? BlackPawn : WhitePawn;
        if (rank_of[sq] == (pos.white_to_move ? 6 : 3) && pos.board[sq] == Empty &&
            pos.board[sq + forward] == Empty && pos.board[sq - forward] == pawn)
            pos.ep_square = sq;
        else
            well_formed = false;
    } else {
        well_formed = false;
    }
    return s[1] ? s + 2 : s + 1;
}

// The half-move field after the en-passant field; 0 when it is missing or
// not a number (an EPD line has its operations there).
int read_half_moves(const char* s) {
    while (*s && *s != ' ') ++s;
    s = skip_spaces(s);
    if (*s < '0' || *s > '9') return 0;
    long v = 0;
    if (!read_number(s, &v, {0, FIFTY_COUNT_LIMIT, NumberEnd::Word, NumberOutside::Saturate})) return 0;
    return static_cast<int>(v);
}

// Hands are kept only where pieces are dropped.
void take_fen_hand(Position& pos, const Placement& p) {
    if (!p.has_hand || !rules().drops) return;
    clear_hands(pos);
    for (int h = 0; h < 2; ++h)
        for (int piece = WhitePawn; piece <= BlackBishop; ++piece)
            for (int n = 0; n < p.hand[h][piece]; ++n) put_in_hand(pos, piece, h);
}

// ---- Strict ----------------------------------------------------------------

// Copies the next blank-separated word of *s into word (at most
// FEN_WORD_SIZE - 1 characters) and moves *s past it; returns false at the
// end of the text.
bool next_word(const char** s, char* word) {
    const char* p = *s;
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) {
        *s = p;
        word[0] = 0;
        return false;
    }
    int n = 0;
    while (*p && *p != ' ' && *p != '\t') {
        if (n < FEN_WORD_SIZE - 1) word[n++] = *p;
        ++p;
    }
    word[n] = 0;
    *s = p;
    return true;
}

bool grid_holds(const CheckedFen& f, int file, int rank_number, char piece) {
    return f.grid[8 - rank_number][file] == piece;
}

// Castling rights the board cannot have (king or rook away from home) are
// dropped; anything but K, Q, k, q and "-" is refused.
const char* read_castling(const char* text, CheckedFen& f) {
    int n = 0;
    f.castling[0] = 0;
    if (std::strcmp(text, "-") != 0) {
        for (const char* c = text; *c; ++c) {
            bool keep = false;
            switch (*c) {
                case 'K': keep = grid_holds(f, 4, 1, 'K') && grid_holds(f, 7, 1, 'R'); break;
                case 'Q': keep = grid_holds(f, 4, 1, 'K') && grid_holds(f, 0, 1, 'R'); break;
                case 'k': keep = grid_holds(f, 4, 8, 'k') && grid_holds(f, 7, 8, 'r'); break;
                case 'q': keep = grid_holds(f, 4, 8, 'k') && grid_holds(f, 0, 8, 'r'); break;
                default: return "the castling field is not made of K, Q, k and q";
            }
            if (keep && n < 4 && !std::strchr(f.castling, *c)) {
                f.castling[n++] = *c;
                f.castling[n] = 0;
            }
        }
    }
    if (n == 0) std::snprintf(f.castling, sizeof f.castling, "-");
    return nullptr;
}

// An en-passant square is kept only when a pawn that has just made a double
// step stands in front of it, with the squares it crossed empty.
const char* read_ep(const char* text, CheckedFen& f) {
    std::snprintf(f.ep, sizeof f.ep, "-");
    if (std::strcmp(text, "-") == 0) return nullptr;
    if (std::strlen(text) != 2 || text[0] < 'a' || text[0] > 'h' || (text[1] != '3' && text[1] != '6'))
        return "the en-passant square is not a square of the third or sixth rank";
    if (en_passant_fits(f.grid, f.side == 'w', text[0] - 'a', text[1] - '0'))
        std::snprintf(f.ep, sizeof f.ep, "%s", text);
    return nullptr;
}

// Pieces the rules of the variant need: one king a side (any number in
// suicide), no pawn on the first or last rank, room in the piece list.
const char* check_pieces(const CheckedFen& f) {
    int kings[2] = {0, 0};
    int pieces = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const char p = f.grid[r][c];
            if (!p) continue;
            ++pieces;
            if (p == 'K') ++kings[0];
            if (p == 'k') ++kings[1];
            if ((p == 'P' || p == 'p') && (r == 0 || r == 7)) return "a pawn stands on the first or last rank";
        }
    if (pieces > MAX_PIECES) return "too many pieces";
    if (variant != Suicide && (kings[0] != 1 || kings[1] != 1)) return "each side needs exactly one king";
    if (f.has_hand && variant != Crazyhouse && variant != Bughouse)
        return "a hand of pieces in a variant without drops";
    return nullptr;
}

}  // namespace

int set_board_from_fen(Position& pos, const char* text) {
    bool well_formed = true;
    std::memset(pos.board, 0, sizeof pos.board);
    pos.white_castled = pos.black_castled = 0;
    book_line_plies = NO_BOOK_PLIES;

    Placement placement;
    const char* s = skip_spaces(text);
    s = PlacementReader(FenMode::Lenient, placement).read(s);
    if (!placement.well_formed) well_formed = false;
    // Inner squares the placement never reached stay playable as empty
    // squares; the frame stays OffBoard.
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq)
        if (on_board(sq)) pos.board[sq] = Empty;
    bool promoted_on[BOARD_CELLS] = {};
    place_pieces(pos, placement, well_formed, promoted_on);

    s = skip_spaces(s);
    if (*s) {
        pos.white_to_move = (*s == 'w') ? 1 : 0;
        ++s;
    } else {
        well_formed = false;
    }

    pos.moved_count[E1] = pos.moved_count[H1] = pos.moved_count[A1] = 1;
    pos.moved_count[E8] = pos.moved_count[H8] = pos.moved_count[A8] = 1;
    s = skip_spaces(s);
    if (!*s) well_formed = false;
    for (; *s && *s != ' '; ++s) {
        switch (*s) {
            case 'K': pos.moved_count[H1] = pos.moved_count[E1] = 0; break;
            case 'Q': pos.moved_count[A1] = pos.moved_count[E1] = 0; break;
            case 'k': pos.moved_count[H8] = pos.moved_count[E8] = 0; break;
            case 'q': pos.moved_count[A8] = pos.moved_count[E8] = 0; break;
            default: break;
        }
    }

    s = read_en_passant(pos, skip_spaces(s), well_formed);
    pos.fifty_count = read_half_moves(s);
    take_fen_hand(pos, placement);
    // Promotion marks of the previous position belong to other pieces.
    std::memset(pos.piece_promoted, 0, sizeof pos.piece_promoted);
    rebuild_piece_list(pos);
    for (int slot = 1; slot < PIECE_SLOTS; ++slot)
        if (pos.piece_squares[slot] && promoted_on[pos.piece_squares[slot]]) pos.piece_promoted[slot] = 1;
    compute_keys(pos);
    return well_formed ? 1 : 0;
}

const char* read_checked_fen(const char* text, CheckedFen& f) {
    std::memset(&f, 0, sizeof f);
    char word[FEN_WORD_SIZE];
    const char* s = text;
    if (!next_word(&s, word)) return "the FEN is empty";
    Placement placement;
    PlacementReader(FenMode::Strict, placement).read(word);
    if (placement.error) return placement.error;
    std::memcpy(f.grid, placement.grid, sizeof f.grid);
    std::memcpy(f.hand, placement.hand, sizeof f.hand);
    for (const auto& hand : f.hand)
        for (int count : hand) f.has_hand = f.has_hand || count > 0;
    const char* bracket = std::strchr(word, '[');
    const size_t board_length = bracket ? static_cast<size_t>(bracket - word) : std::strlen(word);
    std::snprintf(f.placement, sizeof f.placement, "%.*s", static_cast<int>(board_length), word);

    if (!next_word(&s, word) || (std::strcmp(word, "w") != 0 && std::strcmp(word, "b") != 0))
        return "the side to move is not w or b";
    f.side = word[0];
    const bool has_castling = next_word(&s, word);
    if (const char* why = read_castling(has_castling ? word : "-", f)) return why;
    const bool has_ep = next_word(&s, word);
    if (const char* why = read_ep(has_ep ? word : "-", f)) return why;
    f.halfmove = 0;
    if (next_word(&s, word) && (!read_number(word, &f.halfmove, WHOLE_NUMBER) || f.halfmove < 0))
        return "the halfmove clock is not a number";
    long fullmove;
    if (next_word(&s, word) && (!read_number(word, &fullmove, WHOLE_NUMBER) || fullmove < 0))
        return "the move number is not a number";
    if (next_word(&s, word)) return "text after the FEN";
    return check_pieces(f);
}

void set_board_from_checked_fen(Position& pos, const CheckedFen& f) {
    char text[4 * FEN_WORD_SIZE];
    std::snprintf(text, sizeof text, "%s %c %s %s", f.placement, f.side, f.castling, f.ep);
    new_game_position(pos);
    set_board_from_fen(pos, text);
    for (int h = 0; h < 2; ++h)
        for (int piece = WhitePawn; piece <= BlackBishop; ++piece)
            for (int n = 0; n < f.hand[h][piece]; ++n) hand_add(pos, piece, h);
    // As after a game move: material counts the board, the hand values the hands.
    rebuild_piece_list(pos);
    pos.fifty_count = f.halfmove > FIFTY_MOVE_PLIES ? FIFTY_MOVE_PLIES : static_cast<int>(f.halfmove);
    compute_keys(pos);
}
