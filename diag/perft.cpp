#include "diag/perft.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/numbers.h"
#include "board/position.h"

long perft_count = 0;
int perft_depth = PERFT_DEPTH_DEFAULT;

namespace {

// The legal moves of the current position. Out of check, the moves of
// pieces that are neither the king nor pinned are counted as the generator
// finds them; the rest (and every move in check) are made and tested.
long legal_move_count(Position& pos, MoveList list) {
    const LegalityHint hint = legality_hint(pos);
    const SquareSet counted_from = hint.in_check ? 0 : ~hint.pinned;
    long count = generate_counted(pos, list, counted_from, !hint.in_check);
    const int n = pos.gen_count;
    for (int i = 0; i < n; ++i) {
        if (move_surely_legal(pos, list[i], hint)) {
            ++count;
            continue;
        }
        make_move(pos, list, i);
        if (move_was_legal(pos, list, i)) ++count;
        unmake_move(pos, list, i);
    }
    return count;
}

// Checking builds count the slow way as well and compare.
void check_count([[maybe_unused]] Position& pos, MoveList list, long count) {
#ifdef TORVA_DEBUG
    generate_moves(pos, list);
    const int n = pos.gen_count;
    long slow = 0;
    for (int i = 0; i < n; ++i) {
        make_move(pos, list, i);
        if (move_was_legal(pos, list, i)) ++slow;
        unmake_move(pos, list, i);
    }
    if (slow != count) {
        std::fprintf(stderr, "perft: %ld legal moves counted, %ld made\n", count, slow);
        std::abort();
    }
#else
    (void)list;
    (void)count;
#endif
}

}  // namespace

// The last ply is only counted, mostly without making the moves.
void perft(Position& pos, int depth) {
    if (depth <= 0) return;
    MoveList list;
    if (depth == 1) {
        const long count = legal_move_count(pos, list);
        check_count(pos, list, count);
        perft_count += count;
        return;
    }
    generate_moves(pos, list);
    const int n = pos.gen_count;
    const int in_check = side_in_check(pos);
    for (int i = 0; i < n; ++i) {
        make_move(pos, list, i);
        if (move_was_legal_after(pos, list, i, in_check)) {
            ++perft_count;
            perft(pos, depth - 1);
        }
        unmake_move(pos, list, i);
    }
}

namespace {

// Deeper walks would run for days even from a quiet position, and nothing
// can stop a walk once it runs, so deeper depths are refused.
constexpr long PERFT_DEPTH_LIMIT = 12;

// A readable depth replaces perft_depth; a negative one counts nothing.
// Returns false, with a word to the user, for a depth past the limit (then
// perft_depth keeps its value and nothing is walked).
bool read_depth(const char* line) {
    if (std::strlen(line) <= 6) return true;
    const char* start = line + 6;
    long value = 0;
    const NumberText read = read_number_text(start, &value, {LONG_MIN, PERFT_DEPTH_LIMIT});
    if (read == NumberText::Missing) return true;
    if (read == NumberText::Refused) {
        std::printf("Perft depth refused: at most %ld plies.\n", PERFT_DEPTH_LIMIT);
        return false;
    }
    if (value < 0) value = 0;
    perft_depth = static_cast<int>(value);
    return true;
}

}  // namespace

void perft_command(Position& pos, const char* line) {
    if (!read_depth(line)) return;
    perft_count = 0;
    const int saved_ep = pos.ep_square;
    perft(pos, perft_depth);
    pos.ep_square = saved_ep;
    std::printf("Raw nodes for depth %d: %ld\n", perft_depth, perft_count);
    std::fflush(stdout);
}
