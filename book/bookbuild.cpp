#include "book/bookbuild.h"

#include <gdbm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/files.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/numbers.h"
#include "board/position.h"
#include "board/record.h"
#include "board/report.h"

namespace {

// State of one build: the open PGN file, the database and the KeyCache.
struct BookBuild {
    FILE* pgn = nullptr;
    GDBM_FILE db = nullptr;
    uint8_t* key_cache = nullptr;
    uint64_t cache_size = 0;
    int game = 0;
};
BookBuild build;

// The dots that show the games read so far: they begin the next line
// reported.
std::string dots;

void say(LineKind kind, const char* text) {
    report(kind, "%s%s", dots.c_str(), text);
    dots.clear();
}

[[noreturn]] void fail(const char* message) {
    say(LineKind::Error, message);
    if (build.db) gdbm_close(build.db);
    if (build.pgn) std::fclose(build.pgn);
    std::free(build.key_cache);
    std::exit(1);
}

// A refused answer ends the command, not the program: nothing has been
// written yet, so the old book is still there.
void give_up(const char* why) {
    say(LineKind::Error, why);
    say(LineKind::Error, "No book built; the binary book is left as it was.");
    if (build.pgn) std::fclose(build.pgn);
    build = BookBuild{};
}

// Slots are found by a 32-bit key modulo the size, so a larger cache would
// hold no slot more that is ever used.
constexpr uint64_t KEY_CACHE_MAX_SLOTS = uint64_t{1} << 32;

// The KeyCache, or null with *why set: a size that cannot be a table (zero,
// negative, no number; every slot is taken modulo the size) or one that
// cannot be allocated.
uint8_t* allocate_key_cache(const char* answer, uint64_t* size, const char** why) {
    // No number reads as 0; one past the range of a long as its end.
    long wanted = 0;
    read_number(answer, &wanted, {LONG_MIN, LONG_MAX, NumberEnd::Anything, NumberOutside::Saturate});
    if (wanted <= 0) {
        *why = "KeyCache size must be a positive number of bytes.";
        return nullptr;
    }
    *size = static_cast<uint64_t>(wanted) < KEY_CACHE_MAX_SLOTS ? static_cast<uint64_t>(wanted) : KEY_CACHE_MAX_SLOTS;
    auto* cache = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(*size), 1));
    if (!cache) *why = "Not enough RAM!";
    return cache;
}

int next_char() { return std::fgetc(build.pgn); }

// The rest of the game is not read: the next game starts at the next "[".
void skip_to_next_game() {
    int c;
    while ((c = next_char()) != EOF)
        if (c == '[') {
            std::ungetc(c, build.pgn);
            return;
        }
}

// A comment or bracketed stretch: curly and square brackets nest, each
// counted on its own, and the stretch ends when both counts are zero.
void skip_nested(int opener) {
    int curly = opener == '{' ? 1 : 0;
    int square = opener == '[' ? 1 : 0;
    int c;
    while ((curly > 0 || square > 0) && (c = next_char()) != EOF) {
        if (c == '{') ++curly;
        else if (c == '}') --curly;
        else if (c == '[') ++square;
        else if (c == ']') --square;
    }
}

// Returns 0 at end of file, 1 when the move text begins.
int read_pgn_tags() {
    int c;
    while ((c = next_char()) != EOF) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '[') {
            // However long the tag, it ends at its closing bracket.
            while ((c = next_char()) != EOF && c != ']') {
            }
            continue;
        }
        std::ungetc(c, build.pgn);
        return 1;
    }
    return 0;
}

// The letter and what follows it up to a blank or line feed, which is
// consumed; characters past the limit are read and dropped.
void read_token(int first, char* token) {
    int n = 0;
    token[n++] = static_cast<char>(first);
    int c;
    while ((c = next_char()) != EOF && c != ' ' && c != '\t' && c != '\n') {
        if (c == '\r') continue;
        if (n < PGN_TOKEN_CHARS) token[n++] = static_cast<char>(c);
    }
    token[n] = 0;
}

// Only a move whose destination square is written in the token can have the
// token as its algebraic text (castling aside): a cheap test before the
// full text is formatted.
bool may_be_written_as(const Move& m, const char* token) {
    if (m.castled) return token[0] == 'O';
    const char square[3] = {static_cast<char>('a' + file_of[m.to] - 1),
                            static_cast<char>('0' + rank_of[m.to]), 0};
    return std::strstr(token, square) != nullptr;
}

// Plays the legal move whose algebraic text is the token. A token that names
// only illegal moves, or no move at all, ends the game's contribution.
bool play_token(Position& pos, const char* token) {
    MoveList moves;
    generate_moves(pos, moves);
    const int count = pos.gen_count;
    char san[MOVE_TEXT_SIZE];
    for (int i = 0; i < count; ++i) {
        if (!may_be_written_as(moves[i], token)) continue;
        format_san(pos, san, moves[i]);
        if (std::strcmp(san, token) != 0) continue;
        make_move(pos, moves, i);
        if (move_was_legal(pos, moves, i)) return true;
        say(LineKind::Book, "Illegal move from PGN!");
        report(LineKind::Book, "Game: %d Move: %s", build.game, token);
        unmake_move(pos, moves, i);
    }
    return false;
}

// The library's answer: 1 when flag is GDBM_INSERT and the key exists.
int store_count(uint32_t key, uint32_t count, int flag) {
    return store_book_record(build.db, key, count, flag);
}

// A record that is not four bytes counts as 0.
uint32_t fetch_count(uint32_t key) {
    unsigned char key_bytes[4];
    put_u32_le(key_bytes, key);
    datum k = {reinterpret_cast<char*>(key_bytes), 4};
    datum v = gdbm_fetch(build.db, k);
    uint32_t count = 0;
    if (v.dptr && v.dsize == 4) count = get_u32_le(reinterpret_cast<unsigned char*>(v.dptr));
    std::free(v.dptr);
    return count;
}

// A position reaches the database only when its KeyCache slot has been hit
// twice before; it then starts at 2.
void store_book_position(Position& pos) {
    const uint32_t k = book_key(pos);
    uint8_t& slot = build.key_cache[k % build.cache_size];
    if (slot < 2) {
        ++slot;
        return;
    }
    if (store_count(k, 2, GDBM_INSERT) == 1) store_count(k, fetch_count(k) + 1, GDBM_REPLACE);
}

void read_pgn_game(Position& pos) {
    new_game_position(pos);
    compute_keys(pos);
    pos.ply = 0;
    dots += '.';
    int plies = 0;
    char token[PGN_TOKEN_CHARS + 1];
    int c;
    while ((c = next_char()) != EOF) {
        if (c == '{' || c == '[') {
            skip_nested(c);
        } else if (c == '*') {
            return skip_to_next_game();
        } else if (c >= '0' && c <= '9') {
            const int after = next_char();
            if (after == EOF) return;
            if (after >= '0' && after <= '9') {
                while ((c = next_char()) != EOF && c != '.') {
                }
            } else if (after != '.') {
                return skip_to_next_game();  // a result: 1-0, 0-1, 1/2-1/2
            }
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            read_token(c, token);
            const bool played = play_token(pos, token);
            ++plies;
            if (!played || plies > BOOK_GAME_PLIES) return skip_to_next_game();
            store_book_position(pos);
        }
    }
}

// Deletes the records seen fewer than BOOK_MIN_COUNT times. Deleting while
// walking the keys may let the walk miss some, so passes repeat until one
// deletes nothing. Returns the number of keys the last pass visited.
int weed_book() {
    int visited = 0;
    int deleted;
    do {
        deleted = 0;
        visited = 0;
        datum key = gdbm_firstkey(build.db);
        while (key.dptr) {
            datum next = gdbm_nextkey(build.db, key);
            ++visited;
            datum value = gdbm_fetch(build.db, key);
            uint32_t count = 0;
            if (value.dptr && value.dsize == 4)
                count = get_u32_le(reinterpret_cast<unsigned char*>(value.dptr));
            std::free(value.dptr);
            if (count < BOOK_MIN_COUNT && gdbm_delete(build.db, key) == 0) ++deleted;
            std::free(key.dptr);
            key = next;
        }
        report(LineKind::Book, "Weeded %d moves.", deleted);
    } while (deleted > 0);
    return visited;
}

// The replays leave the last game of the collection on the board; the
// engine goes on from a new game instead, with an empty game record.
void start_new_game(Position& pos) {
    new_game_position(pos);
    compute_keys(pos);
    pos.ply = 0;
    thread_record->ply = 0;
    record_position(*thread_record, pos, 0);
}

}  // namespace

const char* binary_book_name() {
    switch (variant) {
        case Crazyhouse: case Bughouse: return "zbook.bin";
        case Suicide: return "sbook.bin";
        case Losers: return "lbook.bin";
        default: return "nbook.bin";
    }
}

uint32_t book_key(Position& pos) {
    return pos.hash_key ^ (pos.white_to_move ? 0u : 1u);
}

void put_u32_le(unsigned char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t get_u32_le(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

int store_book_record(GDBM_FILE db, uint32_t key, uint32_t count, int flag) {
    unsigned char key_bytes[4], value_bytes[4];
    put_u32_le(key_bytes, key);
    put_u32_le(value_bytes, count);
    datum k = {reinterpret_cast<char*>(key_bytes), 4};
    datum v = {reinterpret_cast<char*>(value_bytes), 4};
    return gdbm_store(db, k, v, flag);
}

void build_binary_book(Position& pos, AskUser ask) {
    build = BookBuild{};
    dots.clear();
    char answer[INPUT_LINE_SIZE];
    ask("\nName of PGN book: ", answer);
    // Only a regular file: a pipe or a device could be read for ever.
    FileOpen how;
    build.pgn = open_regular_file(answer, &how);
    if (!build.pgn) fail(how == FileOpen::NotRegular ? "PGN book is not a regular file!" : "PGN book not found!");

    // The size is settled before the database is opened: opening it for a
    // new book empties the old one.
    const char* refused = nullptr;
    ask("\nSize of KeyCache (bytes): ", answer);  // end of input leaves it empty: no size
    build.key_cache = allocate_key_cache(answer, &build.cache_size, &refused);
    if (!build.key_cache) {
        give_up(refused);
        return;
    }

    build.db = gdbm_open(binary_book_name(), BOOK_BLOCK_SIZE, GDBM_NEWDB | GDBM_FAST, 0664, nullptr);
    if (!build.db) fail("Error opening binbook.");

    build.game = 0;
    while (!std::feof(build.pgn)) {
        ++build.game;
        if (!read_pgn_tags()) break;
        read_pgn_game(pos);
    }

    std::free(build.key_cache);
    build.key_cache = nullptr;
    say(LineKind::Book, "");
    report(LineKind::Book, "Weeding book moves.");
    const int unique = weed_book();
    report(LineKind::Book, "%d unique positions.", unique);
    report(LineKind::Book, "Reorganizing BinBook.");
    gdbm_reorganize(build.db);
    report(LineKind::Book, "Done.");
    std::fclose(build.pgn);
    gdbm_close(build.db);
    build = BookBuild{};
    start_new_game(pos);
}
