#include "partner/partnerplay.h"

#include <cstdio>

#include "board/attacks.h"
#include "board/holdings.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/report.h"
#include "board/state.h"
#include "board/types.h"
#include "search/style.h"
#include "search/timecontrol.h"

int piece_mates_me[PARTNER_PIECE_KINDS];
SitReason sit_reason = SitReason::None;

namespace {

// The reason already told the partner in this turn (None: nothing told),
// and whether the engine resigned in it.
SitReason told_this_turn = SitReason::None;
bool resigned_this_turn = false;

// White codes of the kinds, in the order of piece_mates_me; black is one more.
constexpr int kind_codes[PARTNER_PIECE_KINDS] = {WhitePawn, WhiteKnight, WhiteBishop, WhiteRook, WhiteQueen};
constexpr char kind_letters[PARTNER_PIECE_KINDS] = {'p', 'n', 'b', 'r', 'q'};

// Scores of the sit decision. A loss in a few plies: the opponent mates
// next move.
constexpr int MATED_SOON = -(MATE - 4);
// A piece the partner said mates him carries a wish of 50000 in the hand
// values; a score in this band means such a piece is lost whatever the
// engine plays.
constexpr int PIECE_LOSS_LOW = -60000;
constexpr int PIECE_LOSS_HIGH = -40000;

// 1 when the side to move mates at once with one of its moves: a legal move
// after which the other side has no legal move. A stalemate counts too: the
// warning is about pieces that would end the game on this board.
int mate_in_one(Position& pos) {
    MoveList moves;
    generate_moves(pos, moves);
    const int count = pos.gen_count;
    for (int i = 0; i < count; ++i) {
        make_move(pos, moves, i);
        const int mates = move_was_legal(pos, moves, i) && !side_has_legal_move(pos);
        unmake_move(pos, moves, i);
        if (mates) return 1;
    }
    return 0;
}

// Whether one more piece of the kind in the side to move's hand gives it a
// mate at once; a kind it already holds counts as no mate.
int extra_piece_mates(Position& pos, int kind) {
    const int hand = pos.white_to_move ? 0 : 1;
    const int code = pos.white_to_move ? kind : kind + 1;
    if (pos.holdings[hand][code] > 0) return 0;
    hand_add(pos, code, hand);
    const int mates = mate_in_one(pos);
    hand_remove(pos, code, hand);
    return mates;
}

void report_changes(const int now[PARTNER_PIECE_KINDS]) {
    bool released = false;
    for (int k = 0; k < PARTNER_PIECE_KINDS; ++k) {
        if (now[k] || !piece_mates_me[k]) continue;
        report(LineKind::Partner, "tellics ptell %c doesn't mate me anymore", kind_letters[k]);
        released = true;
    }
    for (int k = 0; k < PARTNER_PIECE_KINDS; ++k)
        if (now[k] && !piece_mates_me[k]) report(LineKind::Partner, "tellics ptell ---%c", kind_letters[k]);
    if (partner_waits_piece && released) {
        partner_waits_piece = 0;
        report(LineKind::Partner, "tellics ptell go");
        fast_mode = 0;
    }
}

}  // namespace

void partner_reevaluate(Position& pos) {
    int now[PARTNER_PIECE_KINDS];
    for (int k = 0; k < PARTNER_PIECE_KINDS; ++k) now[k] = extra_piece_mates(pos, kind_codes[k]);
    report_changes(now);
    for (int k = 0; k < PARTNER_PIECE_KINDS; ++k) piece_mates_me[k] = now[k];
}

void reset_partner_reevaluation() {
    for (int& m : piece_mates_me) m = 0;
    sit_reason = SitReason::None;
    told_this_turn = SitReason::None;
    resigned_this_turn = false;
}

namespace {

// Sits for the reason unless the clock is too short for it; tells the
// partner the first time in a turn.
int sit_down(SitReason reason, const char* tell) {
    if (sit_time_left(reason) == 0) return 0;
    sit_mode = 1;
    sit_reason = reason;
    if (!tell) return 1;
    if (told_this_turn != reason) report(LineKind::Partner, "%s", tell);
    told_this_turn = reason;
    return 1;
}

}  // namespace

int decide_sit(int score) {
    if (score < MATED_SOON) {
        if (score > -MATE && partner_dead) {
            // Told once a turn, like a sit; the sit after it ends on the clock too.
            if (!resigned_this_turn) {
                report(LineKind::Server, "tellics kibitz Both players dead...resigning...");
                report(LineKind::Server, "tellics resign");
            }
            resigned_this_turn = true;
            return sit_down(SitReason::Dead, nullptr);
        }
        return sit_down(SitReason::Dead, score > -MATE ? "tellics ptell I'll have to sit...(dead)" : nullptr);
    }
    if (score > PIECE_LOSS_LOW && score < PIECE_LOSS_HIGH && !partner_dead)
        return sit_down(SitReason::Piece, "tellics ptell I'll have to sit...(lose piece that mates you)");
    return 0;
}

long sit_reserve(SitReason reason) {
    if (reason == SitReason::Dead) return SIT_MOVE_RESERVE;
    const Limits& l = time_manager.limits;
    long keep = SIT_PLAY_ON_RESERVE + SIT_PLAY_ON_INCREMENTS * (l.increment_ms / 10);
    if (l.opponent_clock_known && l.opponent_time < keep) keep = l.opponent_time;
    return keep > SIT_MOVE_RESERVE ? keep : SIT_MOVE_RESERVE;
}

long sit_time_left(SitReason reason) {
    const long now = time_manager.own_clock_now();
    if (now < 0) return -1;
    const long left = now - sit_reserve(reason);
    return left > 0 ? left : 0;
}

long sit_time_left() { return sit_time_left(sit_reason); }

void end_sit_on_clock() {
    sit_mode = 0;
    sit_reason = SitReason::None;
}

void own_hand_grew() {
    if (!style().partner.sit_ends_on_new_piece || !sit_mode) return;
    if (sit_reason != SitReason::Dead && sit_reason != SitReason::Piece) return;
    sit_mode = 0;
    sit_reason = SitReason::None;
}

void sit_turn_over() {
    told_this_turn = SitReason::None;
    resigned_this_turn = false;
}
