#include "partner/ptell.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "board/position.h"
#include "board/report.h"
#include "board/state.h"
#include "board/types.h"
#include "partner/partnerplay.h"

char partner_name[PARTNER_NAME_SIZE];

namespace {

bool starts_with(const char* text, const char* word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

bool contains(const char* text, const char* word) { return std::strstr(text, word) != nullptr; }

void tell(const char* text) { report(LineKind::Partner, "tellics ptell %s", text); }

// ---- Wishes -----------------------------------------------------------------

// How much a wish of the given sign changes the pieces it names.
struct WishLevel {
    int level;
    const char* description;
};

// A piece kind by its white code; the black code is one more.
enum Kind : int { Pawn = WhitePawn, Knight = WhiteKnight, Bishop = WhiteBishop, Rook = WhiteRook, Queen = WhiteQueen };

struct PieceGroup {
    char letter;
    const char* name;
    int kinds[3];  // 0 ends the list
};

// Scanned in this order; a later letter overwrites what an earlier one set.
constexpr PieceGroup piece_groups[] = {
    {'n', "Knight", {Knight, 0, 0}},
    {'b', "Bishop", {Bishop, Queen, 0}},
    {'r', "Rook", {Rook, Queen, 0}},
    {'q', "Queen", {Queen, 0, 0}},
    {'p', "Pawn", {Pawn, Queen, Bishop}},
    {'d', "Diagonal", {Pawn, Bishop, Queen}},
    {'h', "Heavy", {Rook, Queen, 0}},
};

constexpr const char* UNCLEAR = "is...uh...what did you say?\n";
// A wish of this level makes giving the piece away cost about as much as a
// mate; the sit decision recognises the loss of such a piece by its size.
constexpr int MATES_LEVEL = 50000;
constexpr int VERY_LEVEL = 300;
constexpr int PLAIN_LEVEL = 100;

WishLevel good_level(const char* text) {
    if (contains(text, "+++")) return {MATES_LEVEL, "mates"};
    if (contains(text, "++")) return {VERY_LEVEL, "is VERY good (ptell me 'x' to play normal again)"};
    return {PLAIN_LEVEL, "is good (ptell me 'x' to play normal again)"};
}

WishLevel bad_level(const char* text) {
    if (contains(text, "---")) return {MATES_LEVEL, "mates you (ptell me 'x' when it no longer mates you)"};
    if (contains(text, "--")) return {VERY_LEVEL, "is VERY bad (ptell me 'x' when it is no longer bad)"};
    return {PLAIN_LEVEL, "is bad (ptell me 'x' when it is no longer bad)"};
}

// The hand-value entry of a kind for one colour (1 white, 0 black, as
// white_to_move).
int& entry(int kind, int white) { return hand_value[white ? kind : kind + 1]; }

// Raising an entry makes the piece worth more to its owner: white values
// grow upwards, black ones downwards.
void raise(int kind, int white, int amount) { entry(kind, white) += white ? amount : -amount; }

void set_raised_default(int kind, int white, int amount) {
    entry(kind, white) = hand_value_default[white ? kind : kind + 1];
    raise(kind, white, amount);
}

bool names_a_piece(const char* text) {
    for (const PieceGroup& g : piece_groups)
        if (std::strchr(text, g.letter)) return true;
    return false;
}

struct TradeStep {
    int pawn;
    const char* reply;
};

// One wish: the pieces it names, or trading when it names none (or says
// "trade", whose own letters still count as names). colour is the side
// whose hand values change.
void apply_wish(const char* text, int colour, WishLevel level, TradeStep trade) {
    if (contains(text, "trade") || !names_a_piece(text)) {
        raise(Pawn, colour, trade.pawn);
        raise(Knight, colour, 50);
        raise(Bishop, colour, 50);
        raise(Rook, colour, 50);
        raise(Queen, colour, 100);
        tell(trade.reply);
        level = {0, UNCLEAR};
    }
    for (const PieceGroup& g : piece_groups) {
        if (!std::strchr(text, g.letter)) continue;
        for (int kind : g.kinds)
            if (kind) set_raised_default(kind, colour, level.level);
        report(LineKind::Partner, "tellics ptell Ok, %s %s", g.name, level.description);
    }
}

// ---- The table --------------------------------------------------------------

void tell_help() {
    tell("Commands that I understand are : sit, go, fast, slow, abort, flag, "
         "+/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, x, dead, help.");
}

bool is_revert(const char* text) {
    return (starts_with(text, "x") || contains(text, "mate me anymore") || starts_with(text, "=")) &&
           !contains(text, "ptell me");
}

// The piece-sit tell: the short form, and the one this engine itself sends,
// so that two copies of it understand each other.
bool is_piece_sit(const char* text) {
    return starts_with(text, "i'll have to sit...(piece)") ||
           starts_with(text, "i'll have to sit...(lose piece that mates you)");
}

// The partner sits: this board must be won quickly.
void hurry() {
    fast_mode = 1;
    sit_mode = 0;
}

}  // namespace

void partner_command(const char* line) {
    const bool named = std::strlen(line) > 7 && line[7] == ' ';
    if (named && has_partner) return;
    char handle[PARTNER_NAME_SIZE] = {};
    if (named) {
        // The handle is the first word after the blank, cut to the field.
        const char* s = line + 8;
        while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
        size_t n = 0;
        while (s[n] && !std::isspace(static_cast<unsigned char>(s[n])) && n < PARTNER_NAME_SIZE - 1) {
            handle[n] = s[n];
            ++n;
        }
    }
    if (!named || handle[0] == 0) {
        std::memset(partner_name, 0, sizeof partner_name);
        has_partner = 0;
        report(LineKind::Server, "tellics set f5 crazyhouse");
        return;
    }
    std::memcpy(partner_name, handle, sizeof partner_name);
    has_partner = 1;
    tell("Hello! I am Torva and hope you enjoy playing with me.");
    tell("For help on some commands that I understand, ptell me 'help'");
    tell("Please note : you *must* use ptell when talking with me, a normal tell will not work.");
    report(LineKind::Server, "tellics set f5 bughouse");
}

void interpret_ptell(const char* text) {
    if (starts_with(text, "help")) return tell_help();
    if (variant != Bughouse && !starts_with(text, "sorry")) return tell("Sorry, but I'm not playing a bughouse game.");
    if (starts_with(text, "sit")) {
        sit_mode = 1;
        sit_reason = SitReason::Requested;
        return tell("Ok, I sit next move. Tell me when to go.");
    }
    if (starts_with(text, "go") || starts_with(text, "move")) {
        sit_mode = 0;
        return tell("Ok, I'm moving.");
    }
    if (starts_with(text, "fast") || starts_with(text, "time")) {
        fast_mode = 1;
        sit_mode = 0;
        return tell("Ok, I'm going FAST!");
    }
    if (starts_with(text, "slow")) {
        fast_mode = 0;
        sit_mode = 0;
        return tell("Ok, moving normally.");
    }
    if (starts_with(text, "abort")) {
        tell("Requesting abort...");
        report(LineKind::Server, "tellics abort");
        return;
    }
    if (starts_with(text, "flag")) {
        tell("Flagging...");
        report(LineKind::Server, "tellics flag");
        return;
    }
    const int own = engine_side;
    if (starts_with(text, "+")) return apply_wish(text, own, good_level(text), {25, "Ok, trading is GOOD"});
    if (starts_with(text, "-")) return apply_wish(text, !own, bad_level(text), {20, "Ok, trading is BAD"});
    if (is_revert(text)) {
        restore_hand_values();
        return tell("Ok, reverting to STANDARD piece values!");
    }
    if (starts_with(text, "i'll have to sit...(dead)") || starts_with(text, "dead")) {
        partner_dead = 1;
        return hurry();
    }
    if (is_piece_sit(text)) {
        partner_waits_piece = 1;
        return hurry();
    }
    // Replies of another copy of this engine, and its mate announcement
    // ("Mate in N, give him no more pieces."): nothing to do, nothing to say.
    if (starts_with(text, "sorry") || starts_with(text, "ok") || starts_with(text, "mate in ")) return;
    if (starts_with(text, "hi") || starts_with(text, "hello")) return tell("Greetings.");
    tell("Sorry, but I don't understand that command.");
}

void restore_hand_values() {
    for (int p = 0; p < PIECE_CODES; ++p) hand_value[p] = hand_value_default[p];
}

void reset_partner_state() {
    restore_hand_values();
    sit_mode = 0;
    fast_mode = 0;
    partner_dead = 0;
    partner_waits_piece = 0;
}
