#include "book/binbook.h"

#include <fcntl.h>
#include <gdbm.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "board/attacks.h"
#include "board/files.h"
#include "board/legal.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/record.h"
#include "board/report.h"
#include "board/state.h"
#include "book/bookbuild.h"
#include "book/bookpath.h"

int learn_on_result = LEARN_ON_RESULT_DEFAULT;
long own_rating = RATING_DEFAULT;
long opponent_rating = RATING_DEFAULT;
int book_learn_black = 0;

namespace {

// A move whose position was played this often in the collection.
struct Candidate {
    Move move;
    uint32_t count;
};
Candidate candidates[MAX_MOVES];

// The random bonus reaches this multiple of the largest count.
constexpr double BONUS_SCALE = 1.35;

// How long a probe or a learning step waits for another engine in the same
// folder to let go of the book, in all and per try.
constexpr int BOOK_LOCK_WAIT_MS = 2000;
constexpr int BOOK_LOCK_RETRY_MS = 5;

// The book is opened only when it is a regular file: opening a pipe would
// wait for a writer for ever. Another engine that has the book open holds
// the library's lock on it (shared while it probes, exclusive while it
// learns or builds); that is waited out briefly, so that several engines
// can play from one folder. A book is read from the current directory or the
// installed data folder, and learned in the current directory only.
// *refused is set when the book is there but may not be written.
GDBM_FILE open_book(int mode, bool* refused = nullptr) {
    const char* name = mode == GDBM_READER ? book_file_path(binary_book_name()) : binary_book_name();
    for (int waited = 0;; waited += BOOK_LOCK_RETRY_MS) {
        FileOpen how;
        const int fd = open_regular_fd(name, mode == GDBM_READER ? O_RDONLY : O_RDWR, &how);
        if (fd < 0) {
            if (refused && how == FileOpen::Missing)
                *refused = errno == EACCES || errno == EPERM || errno == EROFS;
            return nullptr;
        }
        GDBM_FILE db = gdbm_fd_open(fd, name, BOOK_BLOCK_SIZE, mode | GDBM_CLOERROR, nullptr);
        if (db) return db;
        const bool locked = gdbm_errno == GDBM_CANT_BE_READER || gdbm_errno == GDBM_CANT_BE_WRITER;
        if (!locked || waited >= BOOK_LOCK_WAIT_MS) return nullptr;
        usleep(BOOK_LOCK_RETRY_MS * 1000);
    }
}

// found is false when the key is not in the book.
uint32_t fetch_count(GDBM_FILE db, uint32_t key, bool* found) {
    unsigned char key_bytes[4];
    put_u32_le(key_bytes, key);
    datum k = {reinterpret_cast<char*>(key_bytes), 4};
    datum v = gdbm_fetch(db, k);
    *found = v.dptr != nullptr && v.dsize == 4;
    const uint32_t count = *found ? get_u32_le(reinterpret_cast<unsigned char*>(v.dptr)) : 0;
    std::free(v.dptr);
    return count;
}

// Fills candidates with the legal moves whose positions the book holds at
// least BOOK_MIN_COUNT times. Returns -1 when a legal move would repeat a
// position (book use ends for the game), else the number of candidates.
int collect_candidates(Position& pos, GDBM_FILE db) {
    MoveList moves;
    generate_moves(pos, moves);
    const int count = pos.gen_count;
    const bool captures_only = losers_capture_obliged(pos, moves, count);
    int raw = 0;
    int cut = 0;
    // Each move is tried as a line of one move from the game's last
    // position, the root being the line's first ply.
    constexpr int TRIED_MOVE_PLY = 2;
    for (int i = 0; i < count; ++i) {
        if (captures_only && moves[i].captured == Empty) continue;
        make_move(pos, moves, i);
        if (!move_was_legal(pos, moves, i)) {
            unmake_move(pos, moves, i);
            continue;
        }
        if (is_draw_by_repetition(pos, *thread_record, TRIED_MOVE_PLY, nullptr)) {
            book_line_plies = NO_BOOK_PLIES;
            report(LineKind::Book, "Anti-book-rep-trick...");
            unmake_move(pos, moves, i);
            return -1;
        }
        bool found = false;
        const uint32_t n = fetch_count(db, book_key(pos), &found);
        unmake_move(pos, moves, i);
        if (!found) continue;
        ++raw;
        char coord[MOVE_TEXT_SIZE];
        format_coord(coord, moves[i]);
        report(LineKind::Book, "Move %s: %ld times played", coord, static_cast<long>(n));
        if (n >= BOOK_MIN_COUNT) candidates[cut++] = {moves[i], n};
    }
    report(LineKind::Book, "Book moves: raw: %d cut : %d", raw, cut);
    return cut;
}

}  // namespace

int pick_weighted(const uint32_t* counts, int n) {
    uint32_t largest = 0;
    for (int i = 0; i < n; ++i)
        if (counts[i] > largest) largest = counts[i];
    const double f = BONUS_SCALE * largest;
    const float r = 1.0f / 32767;
    int best = 0;
    uint64_t best_weight = 0;
    for (int i = 0; i < n; ++i) {
        const long double bonus = static_cast<long double>(next_random()) * r * f;
        const uint64_t weight = counts[i] + static_cast<uint64_t>(bonus);
        if (i == 0 || weight > best_weight) {
            best = i;
            best_weight = weight;
        }
    }
    return best;
}

Move pick_binary_book_move(Position& pos) {
    GDBM_FILE db = open_book(GDBM_READER);
    if (!db) {
        report(LineKind::Book, "No BinBook found.");
        report_book_search(binary_book_name());
        return null_move;
    }
    const int n = collect_candidates(pos, db);
    gdbm_close(db);
    if (n <= 0) return null_move;

    book_learn_key = pos.hash_key;
    book_learn_black = pos.white_to_move ? 0 : 1;
    uint32_t counts[MAX_MOVES];
    for (int i = 0; i < n; ++i) counts[i] = candidates[i].count;
    return candidates[pick_weighted(counts, n)].move;
}

Move choose_binary_book_move(Position& pos) {
    seed_random(static_cast<uint32_t>(std::time(nullptr)));
    return pick_binary_book_move(pos);
}

// A step below one in size moves the count by a fixed 2 or 4 instead, so
// that rare positions learn too. The count never goes below zero.
uint32_t learned_count(int outcome, uint32_t c) {
    float x;
    if (outcome == 1) x = own_rating > opponent_rating ? 0.2f : 0.4f;
    else if (outcome == 0) x = own_rating < opponent_rating ? -0.2f : -0.4f;
    else x = -0.2f;
    const float product = x * static_cast<float>(c);
    const long long step = std::fabs(product) >= 1.0f ? static_cast<long long>(product)
                                                      : static_cast<long long>(x * 10.0f);
    const long long result = static_cast<long long>(c) + step;
    if (result < 0) return 0;
    if (result > 0xffffffffLL) return 0xffffffffu;
    return static_cast<uint32_t>(result);
}

void learn_from_result(int outcome) {
    if (book_learn_key == 0) return;
    bool refused = false;
    GDBM_FILE db = open_book(GDBM_WRITER, &refused);
    if (!db) {
        report(LineKind::Book, "%s",
               refused ? "BinBook cannot be written, not learning." : "No BinBook found, not learning.");
        return;
    }
    const uint32_t key = book_learn_key ^ static_cast<uint32_t>(book_learn_black);
    bool found = false;
    const uint32_t c = fetch_count(db, key, &found);
    if (!found) {
        report(LineKind::Book, "No hit in hashed book, not learning.");
        gdbm_close(db);
        return;
    }
    const uint32_t updated = learned_count(outcome, c);
    report(LineKind::Book, "Learning opening %lu, old %lu, new %lu", static_cast<unsigned long>(book_learn_key),
           static_cast<unsigned long>(c), static_cast<unsigned long>(updated));
    store_book_record(db, key, updated, GDBM_REPLACE);
    gdbm_close(db);
}
