#include "search/threads.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "board/position.h"
#include "board/record.h"
#include "search/hash.h"
#include "search/ordering.h"
#include "search/rootsearch.h"
#include "search/search.h"
#include "search/style.h"

int own_poll_mask = 4095;

namespace {

int requested = 1;

// The search root as the engine's own thread had it when the helpers
// started: the position and the line of game positions that repetition
// looks back on.
struct RootCopy {
    Position position;
    GameRecord record;  // its positions' keys and castling rights
    Move only[MAX_MOVES];  // the root moves the search may choose from
    int only_count;
    int iteration_limit;
};
// Written by the own thread before it starts the helpers, then only read.
RootCopy root_copy;

std::atomic<bool> stop_requested{false};
// The deepest iteration some thread of this search has finished: a helper
// still busy with that depth or a shallower one drops its iteration, and
// starts deeper than it.
std::atomic<int> finished_depth{0};

void raise_finished_depth(int depth) {
    int seen = finished_depth.load(std::memory_order_relaxed);
    while (seen < depth && !finished_depth.compare_exchange_weak(seen, depth, std::memory_order_relaxed)) {
    }
}
// The deepest iteration a helper has finished, written under its lock (a
// few times a search).
std::mutex helper_result_lock;
HelperIteration helper_result;

void offer_helper_iteration(const SearchContext& c, int depth, const Move& move) {
    const std::lock_guard<std::mutex> hold(helper_result_lock);
    if (depth <= helper_result.depth) return;
    helper_result.depth = depth;
    helper_result.score = c.root_best_score;
    helper_result.move = move;
    helper_result.move_index = c.root_best_index;
    // The row is the move's line when the pass settled on it; otherwise the
    // move alone.
    const int length = c.pv_length[1];
    if (length > 1 && length <= MAX_PLY && same_move(c.pv_table[1][1], move)) {
        for (int col = 0; col < length; ++col) helper_result.line[col] = c.pv_table[1][col];
        helper_result.line_length = length;
    } else {
        helper_result.line[1] = move;
        helper_result.line_length = 2;
    }
}

// One line each, so that a helper's reports do not disturb the others.
struct alignas(64) NodeCount {
    std::atomic<long> nodes{0};
};
NodeCount helper_node_counts[MAX_SEARCH_THREADS];
std::thread helpers[MAX_SEARCH_THREADS];
int running_helpers = 0;  // the own thread's count of helpers to join
int counted_helpers = 0;  // helpers of the last search whose nodes count

void copy_root(const Position& root, int iteration_limit) {
    const RootChoice& choice = own_context().root_choice;
    root_copy.position = root;
    const GameRecord& record = *thread_record;
    root_copy.record.ply = record.ply;
    std::memcpy(root_copy.record.keys, record.keys, sizeof record.keys);
    std::memcpy(root_copy.record.castling, record.castling, sizeof record.castling);
    std::memcpy(root_copy.only, choice.only, sizeof choice.only);
    root_copy.only_count = choice.only_count;
    root_copy.iteration_limit = iteration_limit;
}

void take_root(Position& pos, RootChoice& choice) {
    pos = root_copy.position;
    thread_record = &root_copy.record;
    std::memcpy(choice.only, root_copy.only, sizeof choice.only);
    choice.only_count = root_copy.only_count;
    choice.taken_count = 0;
}

// Helpers leave out some iterations, each by its own pattern, so that at
// any moment the threads spread over two or three depths instead of all
// searching the same one: blocks of size iterations searched and skipped
// in turn, shifted by phase.
constexpr int SKIP_PATTERNS = 20;
constexpr int SKIP_SIZE[SKIP_PATTERNS] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int SKIP_PHASE[SKIP_PATTERNS] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

bool helper_skips(int index, int depth) {
    const int k = (index - 1) % SKIP_PATTERNS;
    return ((depth + SKIP_PHASE[k]) / SKIP_SIZE[k]) % 2 != 0;
}

// A helper's iterative deepening: the own thread's, without its output,
// its time checks and its decisions, in a fresh context of its own.
void helper_search(int index) {
    const auto context = std::make_unique<SearchContext>();
    SearchContext& c = *context;
    c.helper = index;
    Position pos;  // the helper's own copy of the root
    take_root(pos, c.root_choice);
    const int saved_ep = pos.ep_square;
    int last = 0;
    for (int depth = 1; depth <= root_copy.iteration_limit; ++depth) {
        // Depths another thread has finished are not searched again.
        const int done = finished_depth.load(std::memory_order_relaxed);
        if (depth <= done) depth = done + 1;
        if (depth > root_copy.iteration_limit) break;
        // The last depth is never left out: a helper done early would idle.
        if (helper_skips(index, depth) && depth < root_copy.iteration_limit) continue;
        c.iteration_depth = depth;
        Aspiration window;
        aspiration_start(window, last, variant);
        Move pass_move;
        do {
            pass_move = root_search(pos, c, window.alpha, window.beta, depth);
        } while (aspiration_next(window, c.root_best_score, c.abort_search));
        pos.ep_square = saved_ep;
        if (c.abort_search) {
            if (stop_requested.load(std::memory_order_relaxed)) break;
            // Overtaken: on to a depth nobody has finished.
            c.abort_search = 0;
            continue;
        }
        // No legal move, or a draw found at the root: nothing to deepen.
        if (c.root_best_score == -MATE || c.root_draw_found) break;
        if (!window.fail && !c.first_move_aborted) {
            last = c.root_best_score;
            if (!is_null_move(pass_move) && c.root_best_index >= 0)
                offer_helper_iteration(c, depth, pass_move);
        }
        raise_finished_depth(depth);
        c.reset_killer_counts();
    }
    helper_node_counts[index].nodes.store(c.stats.nodes, std::memory_order_relaxed);
}

}  // namespace

int machine_cores() {
    const unsigned n = std::thread::hardware_concurrency();
    if (n == 0) return 1;
    return n > MAX_SEARCH_THREADS ? MAX_SEARCH_THREADS : static_cast<int>(n);
}

int requested_threads() { return requested; }

void set_requested_threads(int n) {
    const int most = machine_cores();
    requested = n < 1 ? 1 : n > most ? most : n;
}

int threads_for_search() { return style().strong ? requested : 1; }

bool helper_must_stop(const SearchContext& c) {
    helper_node_counts[c.helper].nodes.store(c.stats.nodes, std::memory_order_relaxed);
    return stop_requested.load(std::memory_order_relaxed) ||
           finished_depth.load(std::memory_order_relaxed) >= c.iteration_depth;
}

void note_finished_iteration(int depth) {
    if (running_helpers > 0) raise_finished_depth(depth);
}

int deepest_finished_iteration() {
    return running_helpers == 0 ? 0 : finished_depth.load(std::memory_order_relaxed);
}

HelperIteration deepest_helper_iteration() {
    const std::lock_guard<std::mutex> hold(helper_result_lock);
    return helper_result;
}

long searched_nodes() {
    long total = own_context().stats.nodes;
    for (int i = 1; i <= counted_helpers; ++i)
        total += helper_node_counts[i].nodes.load(std::memory_order_relaxed);
    return total;
}

HelperThreads::HelperThreads(const Position& root, int iteration_limit) {
    const int count = threads_for_search() - 1;
    counted_helpers = count > 0 ? count : 0;
    {
        const std::lock_guard<std::mutex> hold(helper_result_lock);
        helper_result.depth = 0;
    }
    if (count <= 0) return;
    copy_root(root, iteration_limit);
    stop_requested.store(false, std::memory_order_relaxed);
    finished_depth.store(0, std::memory_order_relaxed);
    for (int i = 1; i <= count; ++i) {
        helper_node_counts[i].nodes.store(0, std::memory_order_relaxed);
        helpers[i] = std::thread(helper_search, i);
    }
    running_helpers = count;
    own_poll_mask = 1023;
}

HelperThreads::~HelperThreads() { stop(); }

void ask_helpers_to_stop() {
    if (running_helpers > 0) stop_requested.store(true, std::memory_order_relaxed);
}

void HelperThreads::stop() {
    if (running_helpers == 0) return;
    stop_requested.store(true, std::memory_order_relaxed);
    for (int i = 1; i <= running_helpers; ++i) helpers[i].join();
    running_helpers = 0;
    own_poll_mask = 4095;
}
