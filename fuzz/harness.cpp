#include "fuzz/harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/holdings.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/fen.h"
#include "board/position.h"
#include "board/record.h"
#include "board/state.h"
#include "book/learn.h"
#include "diag/perft.h"
#include "frontend/config.h"
#include "frontend/console.h"
#include "frontend/loop.h"
#include "play/think.h"
#include "search/input.h"
#include "search/timecontrol.h"

namespace fuzz {

namespace {

bool started = false;
int stdin_fd = -1;

// Small tables keep a new game (which clears them) cheap; the rest of the
// file is left out, so the defaults hold.
constexpr char harness_rc[] = "# fuzzing: small tables\n2048\n1024\n2000\n";

// A perft to two plies is the check; a position with a very wide first ply
// (full hands on an open board) is walked to one ply only, so that a single
// input cannot take seconds.
constexpr int WIDEST_FIRST_PLY_FOR_TWO = 120;

// The clocks of the engine's turns, in centiseconds: a budget stays within
// a third of the engine's clock, and a fixed move time keeps a tenth back.
constexpr long SHORT_CLOCK = 60;
constexpr int SHORT_MOVE_TIME = 20;

// Longest session the harness runs: beyond it an input only repeats itself.
constexpr int MAX_SESSION_LINES = 2000;

[[noreturn]] void fail(const char* after, const char* what) {
    Position& pos = game_position();
    std::fprintf(stderr, "\n==== position check failed after \"%s\": %s\n", after, what);
    std::fprintf(stderr, "fen %s\n%s\nvariant %d ply %d game_ply %d edit %d\n",
                 position_fen().c_str(), holding_line().c_str(), variant, pos.ply, thread_record->ply, edit_mode);
    std::abort();
}

// Every field of the position and of the game state that setting up a
// position may write: the position's own snapshot, and the game state
// around it.
struct Snapshot {
    Position position;
    int record_ply;
    uint32_t record_keys[MAX_GAME_PLY];
    int game_result, book_line_plies, game_phase;
    uint32_t book_learn_key;
};

#define FUZZ_GAME_FIELDS(X) \
    X(game_result) X(book_line_plies) X(game_phase) X(book_learn_key)

void take(Snapshot& s) {
    Position& pos = game_position();
    s.position = pos;
    s.record_ply = thread_record->ply;
    std::memcpy(s.record_keys, thread_record->keys, sizeof s.record_keys);
#define FUZZ_TAKE(f) std::memcpy(&s.f, &f, sizeof s.f);
    FUZZ_GAME_FIELDS(FUZZ_TAKE)
#undef FUZZ_TAKE
}

void put_back(const Snapshot& s) {
    Position& pos = game_position();
    pos = s.position;
    thread_record->ply = s.record_ply;
    std::memcpy(thread_record->keys, s.record_keys, sizeof s.record_keys);
#define FUZZ_PUT(f) std::memcpy(&f, &s.f, sizeof s.f);
    FUZZ_GAME_FIELDS(FUZZ_PUT)
#undef FUZZ_PUT
}

int count_on_board(int piece) {
    Position& pos = game_position();
    int n = 0;
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq) n += pos.board[sq] == piece;
    return n;
}

// The first field in which the position differs from the snapshot, or
// nullptr. The walk may write the undo stack and the search line of the
// repetition history; everything else must come back as it was.
const char* first_difference(const Snapshot& s) {
    Position& pos = game_position();
    const Position& p = s.position;
#define FUZZ_SAME(f) \
    if (std::memcmp(&p.f, &pos.f, sizeof p.f) != 0) return #f;
    FUZZ_SAME(board) FUZZ_SAME(white_to_move) FUZZ_SAME(ep_square) FUZZ_SAME(fifty_count)
    FUZZ_SAME(moved_count) FUZZ_SAME(white_castled)
    FUZZ_SAME(black_castled) FUZZ_SAME(piece_squares) FUZZ_SAME(piece_slot)
    FUZZ_SAME(piece_promoted) FUZZ_SAME(piece_count) FUZZ_SAME(material)
    FUZZ_SAME(colour_slots) FUZZ_SAME(colour_squares) FUZZ_SAME(piece_sets)
    FUZZ_SAME(holdings)
    FUZZ_SAME(white_hand_value) FUZZ_SAME(black_hand_value) FUZZ_SAME(hash_key)
    FUZZ_SAME(hold_key)
    // Suicide kings are ordinary pieces whose squares are not kept. With
    // several kings of one colour (a set-up position) the square follows
    // whichever moved last.
    if (variant != Suicide) {
        if (count_on_board(WhiteKing) == 1) FUZZ_SAME(white_king_square)
        if (count_on_board(BlackKing) == 1) FUZZ_SAME(black_king_square)
    }
#undef FUZZ_SAME
    if (s.position.ply != pos.ply) return "ply";
    if (s.record_ply != thread_record->ply) return "game_ply";
    if (s.game_result != game_result) return "game_result";
    if (std::memcmp(s.record_keys, thread_record->keys, sizeof(uint32_t) * (thread_record->ply + 1)) != 0)
        return "game record keys";
    return nullptr;
}

constexpr char piece_letters[] = ".PpNnKkRrQqBb";

// What the move tree depends on. Most commands leave it alone, and a
// position already walked need not be walked again.
struct TreeInputs {
    int board[BOARD_CELLS];
    int moved_count[BOARD_CELLS];
    int piece_squares[PIECE_SLOTS], piece_promoted[PIECE_SLOTS];
    int holdings[2][16];
    int white_to_move, ep_square, white_king_square, black_king_square, variant;
};
TreeInputs last_walked;
bool walked_any = false;

bool same_tree_as_last_walk() {
    Position& pos = game_position();
    TreeInputs now;
    std::memset(&now, 0, sizeof now);
    std::memcpy(now.board, pos.board, sizeof pos.board);
    std::memcpy(now.moved_count, pos.moved_count, sizeof pos.moved_count);
    std::memcpy(now.piece_squares, pos.piece_squares, sizeof pos.piece_squares);
    std::memcpy(now.piece_promoted, pos.piece_promoted, sizeof pos.piece_promoted);
    std::memcpy(now.holdings, pos.holdings, sizeof pos.holdings);
    now.white_to_move = pos.white_to_move;
    now.ep_square = pos.ep_square;
    now.white_king_square = pos.white_king_square;
    now.black_king_square = pos.black_king_square;
    now.variant = variant;
    bool same = walked_any && std::memcmp(&now, &last_walked, sizeof now) == 0;
    last_walked = now;
    walked_any = true;
    return same;
}

long perft_total(int depth) {
    Position& pos = game_position();
    perft_count = 0;
    perft(pos, depth);
    return perft_count;
}

// Perft of the position on the board, then of the same position rebuilt
// from its text; both walks must leave their position as they found it.
void compare_with_rebuilt(const char* after) {
    Position& pos = game_position();
    if (same_tree_as_last_walk()) return;
    Snapshot live;
    take(live);
    // One walk from each side: with several kings of a colour the walk
    // itself moves the king square, so a second walk would start elsewhere.
    MoveList list;
    generate_moves(pos, list);
    int depth = pos.gen_count <= WIDEST_FIRST_PLY_FOR_TWO ? 2 : 1;
    long live_count = perft_total(depth);
    if (const char* changed = first_difference(live)) fail(after, changed);

    std::string fen = position_fen();
    std::string hands = holding_line();
    new_game_position(pos);
    set_board_from_fen(pos, fen.c_str());
    parse_holding_command(pos, hands.c_str());
    compute_keys(pos);
    pos.ply = 0;
    thread_record->ply = 0;
    thread_record->keys[0] = pos.hash_key;
    // Text cannot say which square a side's king stands on when it has none
    // or several: those king squares come from the position itself.
    pos.white_king_square = live.position.white_king_square;
    pos.black_king_square = live.position.black_king_square;
    long rebuilt_count = perft_total(depth);
    put_back(live);
    if (rebuilt_count != live_count) {
        char what[128];
        std::snprintf(what, sizeof what, "perft %d is %ld, %ld from the FEN", depth, live_count,
                      rebuilt_count);
        fail(after, what);
    }
}

void check_board_and_hands(const char* after) {
    Position& pos = game_position();
    for (int sq = 0; sq < BOARD_CELLS; ++sq) {
        int p = pos.board[sq];
        if (on_board(sq) ? (p < WhitePawn || p > Empty) : p != OffBoard) fail(after, "board cell");
    }
    for (int hand = 0; hand < 2; ++hand)
        for (int p = 0; p < 16; ++p)
            if (pos.holdings[hand][p] < 0 || pos.holdings[hand][p] > HAND_LIMIT) fail(after, "hand count");
}

int board_material() {
    Position& pos = game_position();
    int sum = 0;
    for (int sq = FIRST_SQUARE; sq <= LAST_SQUARE; ++sq)
        if (on_board(sq) && is_piece(pos.board[sq])) sum += piece_value[pos.board[sq]];
    return sum;
}

bool starts_with(const char* line, const char* word) {
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

void screen_words_of(char* lowered, const char* line) {
    std::strncpy(lowered, line, INPUT_LINE_SIZE - 1);
    lowered[INPUT_LINE_SIZE - 1] = 0;
    if (std::strstr(lowered, "setboard")) return;
    for (char* c = lowered; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
}

// perft without a readable depth uses the last one, which the harness keeps
// at two plies or less.
bool shallow_perft(const char* lowered) {
    if (std::strlen(lowered) <= 6) return true;
    char* end = nullptr;
    long depth = std::strtol(lowered + 6, &end, 10);
    return end == lowered + 6 || depth <= 2;
}

void empty_learn_files() {
    for (FILE* f : learn_files) {
        if (!f) continue;
        std::fflush(f);
        if (ftruncate(fileno(f), 0) != 0) std::perror("ftruncate");
        std::rewind(f);
    }
}

}  // namespace

void start_engine() {
    Position& pos = game_position();
    if (started) return;
    started = true;
    if (!std::getenv("TORVA_FUZZ_OUTPUT") && !std::freopen("/dev/null", "w", stdout)) std::abort();
    write_file("torva.rc", reinterpret_cast<const uint8_t*>(harness_rc), sizeof harness_rc - 1);
    use_console_io();
    read_configuration();
    init_zobrist(pos);
    select_normal_chess();
    report_text_book();
    open_learn_files();
    set_up_first_game();
    reset_front_end_state();

    // The input lives in a memory file on descriptor 0, so that the
    // engine's own polling sees it as waiting input, as it would a pipe.
    stdin_fd = memfd_create("torva-fuzz-stdin", 0);
    if (stdin_fd < 0 || dup2(stdin_fd, 0) < 0) std::abort();
}

void new_game() {
    start_engine();
    select_normal_chess();
    set_up_first_game();
    reset_front_end_state();
    post_mode = 0;
    iteration_limit = 1;
    perft_depth = 2;
    empty_learn_files();
    walked_any = false;
}

void set_stdin(const uint8_t* data, size_t size) {
    if (ftruncate(stdin_fd, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(stdin_fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    std::clearerr(stdin);
    std::fseek(stdin, 0, SEEK_SET);
}

void set_stdin(const std::string& text) {
    set_stdin(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void write_file(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

LineUse screen_line(const char* line) {
    if (!edit_mode && looks_like_move(line)) return LineUse::Run;
    char lowered[INPUT_LINE_SIZE];
    screen_words_of(lowered, line);
    // quit ends the process, and uci hands the rest of the input to a loop
    // of its own that ends it too.
    if (!std::strcmp(lowered, "quit") || !std::strcmp(lowered, "uci")) return LineUse::End;
    if (!std::strcmp(lowered, "exit") && !analyze_mode) return LineUse::End;
    if (starts_with(lowered, "perft")) return shallow_perft(lowered) ? LineUse::Run : LineUse::Skip;
    for (const char* word : {"test", "book", "speed"})
        if (starts_with(lowered, word)) return LineUse::Skip;
    return LineUse::Run;
}

void cut_clocks_short() {
    if (time_manager.limits.engine_time > SHORT_CLOCK) time_manager.limits.engine_time = SHORT_CLOCK;
    if (time_manager.limits.move_time > SHORT_MOVE_TIME) time_manager.limits.move_time = SHORT_MOVE_TIME;
}

void run_engine_turn_on_short_clocks() {
    cut_clocks_short();
    run_engine_turn();
}

void run_session() {
    for (int lines = 0; lines < MAX_SESSION_LINES; ++lines) {
        run_engine_turn_on_short_clocks();
        check_position("the engine's turn");
        const int read = read_next_line();
        if (!read) return;
        if (read == SIT_ENDED) continue;
        LineUse use = screen_line(input_line);
        if (use == LineUse::End) return;
        if (use == LineUse::Skip) continue;
        char command[INPUT_LINE_SIZE];
        std::memcpy(command, input_line, sizeof command);
        handle_input_line(input_line);
        check_position(command);
    }
}

void check_position(const char* after) {
    Position& pos = game_position();
    check_board_and_hands(after);
    if (edit_mode) return;
    if (pos.hold_key != hold_key_of_hands(pos)) fail(after, "hold key");
    if (const char* fault = position_fault(pos)) fail(after, fault);
    if (pos.ply != 0) fail(after, "ply is not 0");
    const GameRecord& record = *thread_record;
    if (record.ply < 0 || record.ply > GAME_RECORD_PLIES) fail(after, "game record length");
    if (record.keys[record.ply] != pos.hash_key) fail(after, "repetition key of the position");
    if (pos.material != board_material()) fail(after, "material");
    compare_with_rebuilt(after);
}

std::string position_fen() {
    Position& pos = game_position();
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            int sq = make_square(file, rank);
            int p = pos.board[sq];
            if (!is_piece(p)) {
                ++empty;
                continue;
            }
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += piece_letters[p];
            int slot = pos.piece_slot[sq];
            if (slot > 0 && slot < PIECE_SLOTS && pos.piece_squares[slot] == sq && pos.piece_promoted[slot])
                fen += '~';
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank) fen += '/';
    }
    fen += pos.white_to_move ? " w " : " b ";
    std::string rights;
    if (!pos.moved_count[E1] && !pos.moved_count[H1]) rights += 'K';
    if (!pos.moved_count[E1] && !pos.moved_count[A1]) rights += 'Q';
    if (!pos.moved_count[E8] && !pos.moved_count[H8]) rights += 'k';
    if (!pos.moved_count[E8] && !pos.moved_count[A8]) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    fen += ' ';
    if (pos.ep_square && on_board(pos.ep_square)) {
        fen += static_cast<char>('a' + file_of[pos.ep_square] - 1);
        fen += static_cast<char>('0' + rank_of[pos.ep_square]);
    } else {
        fen += '-';
    }
    return fen;
}

std::string holding_line() {
    Position& pos = game_position();
    constexpr int kinds[] = {WhitePawn, WhiteKnight, WhiteBishop, WhiteRook, WhiteQueen};
    std::string line = "holding";
    for (int hand = 0; hand < 2; ++hand) {
        line += " [";
        for (int kind : kinds) {
            int code = kind + hand;
            for (int n = 0; n < pos.holdings[hand][code]; ++n) line += piece_letters[kind];
        }
        line += ']';
    }
    return line;
}

}  // namespace fuzz
