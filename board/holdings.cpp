#include "board/holdings.h"

#include <cstring>

#include "board/position.h"

namespace {

// A hand read from the holding command is kept small enough that every
// capture of the pieces on the board, plus one trial piece of the partner
// logic, still finds a key column: counts stay below HAND_LIMIT + 1.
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

int& hand_total(int hand) { return hand == 0 ? white_hand_value : black_hand_value; }

}  // namespace

void parse_holding_command(const char* line) {
    std::memset(holdings, 0, sizeof holdings);
    hold_key = HOLD_KEY_START;
    white_hand_value = black_hand_value = 0;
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
            if (holdings[hand][p] >= HOLDING_COMMAND_LIMIT) continue;
            int count = ++holdings[hand][p];
            hold_key ^= zobrist[p][count];
        }
    }
}

void hand_add(int piece, int hand) {
    if (piece <= OffBoard || piece >= Empty || hand < 0 || hand > 1) return;
    if (holdings[hand][piece] >= HAND_LIMIT) return;
    int count = ++holdings[hand][piece];
    hold_key ^= zobrist[piece][count];
    hand_total(hand) += hand_value[piece];
    material += piece_value[piece];
}

void hand_remove(int piece, int hand) {
    if (piece <= OffBoard || piece >= Empty || hand < 0 || hand > 1) return;
    if (holdings[hand][piece] <= 0) return;
    hold_key ^= zobrist[piece][holdings[hand][piece]];
    --holdings[hand][piece];
    hand_total(hand) -= hand_value[piece];
    material -= piece_value[piece];
}
