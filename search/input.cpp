/*
 * Keeps one poll for the whole program; installing another replaces it.
 */
#include "search/input.h"

namespace {

InputPoll installed_poll = nullptr;

}  // namespace

void set_input_poll(InputPoll poll) { installed_poll = poll; }

int input_pending() { return installed_poll ? installed_poll() : 0; }
