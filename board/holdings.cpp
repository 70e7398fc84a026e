#include "board/holdings.h"

#include <cstring>

#include "board/position.h"

namespace {

// A hand set up by the holding command or a FEN leaves room for the captures
// of the pieces on the board and a trial piece of the partner logic. Long
// cycles of drops and recaptures can still fill a hand; make and unmake
// cap the count at HAND_LIMIT themselves.
constexpr int HOLDING_COMMAND_LIMIT = HAND_LIMIT - MAX_PIECES - 1;

int hand_piece(char letter, int hand) {
    int white_code = 0;
    switch (letter) {
        case 'P': case 'p': white_code = WhitePawn; break;
        case 'N': case 'n': white_code = WhiteKnight; break;
        case 'B': case 'b': white_code = WhiteBishop; break;
        case 'R': case 'r': white_code = WhiteRook; break;
        case 'Q': case 'q': white_code = WhiteQueen; break;
        default: return 0;
    }
    return hand ? white_code + 1 : white_code;
}

int& hand_total(Position& pos, int hand) { return hand == 0 ? pos.white_hand_value : pos.black_hand_value; }

}  // namespace

void clear_hands(Position& pos) {
    pos.material_base += hands_material(pos);
    std::memset(pos.holdings, 0, sizeof pos.holdings);
    pos.hold_key = HOLD_KEY_START;
    pos.white_hand_value = pos.black_hand_value = 0;
}

bool put_in_hand(Position& pos, int piece, int hand) {
    if (pos.holdings[hand][piece] >= HOLDING_COMMAND_LIMIT) return false;
    int count = ++pos.holdings[hand][piece];
    pos.hold_key ^= zobrist[piece][count];
    pos.material_base -= piece_value[piece];  // the hand grows, the material stays
    return true;
}

void parse_holding_command(Position& pos, const char* line) {
    clear_hands(pos);
    const char* s = line;
    for (int hand = 0; hand < 2; ++hand) {
        while (*s && *s != '[') ++s;
        if (!*s) return;
        ++s;
        for (; *s && *s != ']'; ++s) {
            int p = hand_piece(*s, hand);
            // Anything but a piece letter (a space, a king, a digit) ends the
            // command with what has been read so far.
            if (!p) return;
            put_in_hand(pos, p, hand);
        }
    }
}

void hand_add(Position& pos, int piece, int hand) {
    if (piece <= OffBoard || piece >= Empty || hand < 0 || hand > 1) return;
    if (pos.holdings[hand][piece] >= HAND_LIMIT) return;
    int count = ++pos.holdings[hand][piece];
    pos.hold_key ^= zobrist[piece][count];
    hand_total(pos, hand) += hand_value[piece];
    pos.material += piece_value[piece];
}

void hand_remove(Position& pos, int piece, int hand) {
    if (piece <= OffBoard || piece >= Empty || hand < 0 || hand > 1) return;
    if (pos.holdings[hand][piece] <= 0) return;
    pos.hold_key ^= zobrist[piece][pos.holdings[hand][piece]];
    --pos.holdings[hand][piece];
    hand_total(pos, hand) -= hand_value[piece];
    pos.material -= piece_value[piece];
}

void save_hands(const Position& pos, HandState& s) {
    for (int h = 0; h < 2; ++h)
        for (int p = 0; p < 16; ++p) s.counts[h][p] = static_cast<unsigned char>(pos.holdings[h][p]);
    s.white_hand_value = pos.white_hand_value;
    s.black_hand_value = pos.black_hand_value;
    s.hold_key = pos.hold_key;
}

void restore_hands(Position& pos, const HandState& s) {
    pos.material_base += hands_material(pos);
    for (int h = 0; h < 2; ++h)
        for (int p = 0; p < 16; ++p) pos.holdings[h][p] = s.counts[h][p];
    pos.white_hand_value = s.white_hand_value;
    pos.black_hand_value = s.black_hand_value;
    pos.hold_key = s.hold_key;
    pos.material_base -= hands_material(pos);
}
