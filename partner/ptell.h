// The bughouse partner: its handle, and the interpreter of the tells it
// sends through the chess server.
#pragma once

inline constexpr int PARTNER_NAME_SIZE = 256;
extern char partner_name[PARTNER_NAME_SIZE];

// "partner NAME" records the partner and greets it; "partner" alone (or
// with no handle after the blank) forgets it.
void partner_command(const char* line);

// Acts on one private tell from the partner (already lower case) and prints
// the replies.
void interpret_ptell(const char* text);

// Every hand value back to its default.
void restore_hand_values();

// A new game: default hand values, no sitting, no hurrying, nothing known
// about the partner's board. The partner's handle stays.
void reset_partner_state();
