// What each front end's time limits give the engine's own move: the lines
// of the console, of xboard and of UCI that set the clocks, the level, a
// move time, a depth or a ponder, and the budget the search then runs on
// (the strong style's target and stop beside the classic budget, and the
// UCI clock's safety net). The search runs on a clock that jumps far ahead
// on every reading, so each one ends at its first look at the clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "board/position.h"
#include "board/state.h"
#include "frontend/console.h"
#include "frontend/loop.h"
#include "frontend/uci.h"
#include "frontend/ucisearch.h"
#include "play/think.h"
#include "search/style.h"
#include "search/timecontrol.h"

namespace {

const char* const MIDDLEGAME = "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8";
const char* const LOSERS_OPENING = "fen rnbqkbnr/pppp1ppp/4p3/8/8/4P3/PPPP1PPP/RNBQKBNR w KQkq - 0 2";

// A search without a time limit (infinite, ponder, or bounded by depth or
// nodes alone) is shown as this budget.
constexpr int UNBOUNDED = -1;

// What the running search was given, as the clock last saw it.
struct Seen {
    int budget = 0;
    int target = 0;      // the strong style's target, 0 under the classic rules
    int hard_limit = 0;  // UCI: the safety net, counted from the budget's start
    int depth = MAX_ITERATION;  // the deepest iteration
};
Seen seen;
long readings = 0;
// Written to the engine's standard input at the third reading of the clock
// (the search has started then), or nullptr.
const char* input_to_send = nullptr;
int input_fd = -1;

// A search that its budget does not end (a search without a time limit
// reads the clock only between iterations) is stopped after a while, so
// that the row fails instead of running to the deepest iteration: UCI by
// stop, xboard by "?". The rows' searches end long before.
class Backstop {
public:
    explicit Backstop(const char* line) : watcher_([this, line] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (done_.wait_for(lock, std::chrono::seconds(20), [this] { return finished_; })) return;
        fired_ = true;
        const size_t n = std::strlen(line);
        if (write(input_fd, line, n) != static_cast<ssize_t>(n)) fired_ = true;
    }) {}
    // True when the search had to be stopped.
    bool finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        watcher_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool fired_ = false;
    std::thread watcher_;
};

void look_at_budget() {
    const TimeManager& tm = time_manager;
    seen.budget = tm.unbounded() ? UNBOUNDED : tm.budget();
    seen.target = tm.plan().target;
    seen.hard_limit = tm.hard_limit() ? tm.hard_limit() - tm.budget_start() : 0;
    seen.depth = tm.depth_limit(MAX_ITERATION);
}

ClockReading jumping_clock() {
    look_at_budget();
    readings += 1;
    if (input_to_send && readings == 3) {
        const size_t n = std::strlen(input_to_send);
        if (write(input_fd, input_to_send, n) != static_cast<ssize_t>(n)) ADD_FAILURE() << "no input sent";
        input_to_send = nullptr;
    }
    const long cs = readings * 100000;
    return {cs / 100, 0};
}

enum class Mode { Console, Xboard, Uci };

struct Row {
    const char* what;
    Mode mode;
    bool strong;
    int variant;
    // Lines before the search, separated by '|'; UCI: the last is the go.
    const char* lines;
    // Arriving on standard input once the search runs (UCI: stop, ponderhit).
    const char* input;
    Seen expected;
};

class TimeBudget : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        saved_stdin_ = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
        std::clearerr(stdin);
        input_fd = fds[1];
        readings = 0;
        set_clock_source(jumping_clock);
    }

    void TearDown() override {
        set_clock_source(nullptr);
        dup2(saved_stdin_, 0);
        close(saved_stdin_);
        close(input_fd);
        std::clearerr(stdin);
    }

    Seen run(const Row& row) {
        Position& pos = game_position();
        reset_front_end_state();
        set_clock_source(jumping_clock);
        fast_mode = 0;
        select_style(row.strong ? StyleName::Strong : StyleName::Classic);
        seen = Seen{};
        testing::internal::CaptureStdout();
        if (row.mode == Mode::Uci) {
            use_uci_io();
            const char* name = row.variant == Losers ? "losers" : row.variant == Bughouse ? "bughouse" : "chess";
            run_uci_command((std::string("setoption name UCI_Variant value ") + name).c_str());
            run_uci_command("ucinewgame");
        } else {
            variant = row.variant;
            set_piece_values(row.variant);
            if (row.mode == Mode::Xboard) {
                char xboard[] = "xboard";
                handle_input_line(xboard);
            }
        }
        char error[200] = "";
        const char* fen = row.variant == Losers ? LOSERS_OPENING : MIDDLEGAME;
        EXPECT_TRUE(set_uci_position(fen, error, sizeof error)) << error;
        readings = 0;
        input_to_send = row.input;
        std::string lines = row.lines;
        bool searched = false;
        Backstop backstop(row.mode == Mode::Uci ? "stop\n" : "?\n");
        for (size_t from = 0; from <= lines.size();) {
            size_t to = lines.find('|', from);
            if (to == std::string::npos) to = lines.size();
            std::string line = lines.substr(from, to - from);
            from = to + 1;
            if (row.mode == Mode::Uci) {
                run_uci_command(line.c_str());
                searched = searched || line.rfind("go", 0) == 0;
            } else if (line == "fast") {
                fast_mode = 1;
            } else if (!line.empty()) {
                char buffer[INPUT_LINE_SIZE];
                std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
                handle_input_line(buffer);
            }
        }
        if (row.mode != Mode::Uci) {
            think(pos);
            game_position().ply = 0;
            searched = true;
        }
        const bool stopped = backstop.finish();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(searched) << row.what;
        EXPECT_FALSE(stopped) << row.what << ": the budget did not end the search";
        use_console_io();
        return seen;
    }

    int saved_stdin_ = -1;
};

TEST_F(TimeBudget, EachFrontEndsLimitsGiveTheBudget) {
    const Row rows[] = {
        // The console and xboard: the level, the clocks, st, the partner's hurry.
        {"console, the level a fresh engine has: 40 in 5", Mode::Console, false, Normal, "", nullptr, {650, 0, 0}},
        {"xboard, game in 5, behind by a quarter", Mode::Xboard, false, Normal,
         "level 0 5 0|time 30000|otim 40000", nullptr, {750, 0, 0}},
        {"xboard, game in 5, ahead by a quarter", Mode::Xboard, false, Normal,
         "level 0 5 0|time 40000|otim 30000", nullptr, {4000, 0, 0}},
        {"console, game in 5, the other clock unknown", Mode::Console, false, Normal,
         "level 0 5 0|time 30000|otim 40000", nullptr, {1500, 0, 0}},
        {"xboard, 2 minutes and 12 s a move", Mode::Xboard, false, Normal, "level 0 2 12", nullptr, {1800, 0, 0}},
        {"xboard, minutes:seconds with an increment", Mode::Xboard, false, Normal, "level 0 0:30 1", nullptr,
         {250, 0, 0}},
        {"xboard, 40 in 1:20", Mode::Xboard, false, Normal, "level 40 1:20 0", nullptr, {100, 0, 0}},
        {"xboard, a fractional increment is read in whole seconds", Mode::Xboard, false, Normal,
         "level 0 1 0.5", nullptr, {300, 0, 0}},
        {"xboard, st 5", Mode::Xboard, false, Normal, "level 0 5 0|st 5", nullptr, {450, 0, 0}},
        {"xboard, a level after st clears it", Mode::Xboard, false, Normal, "st 5|level 0 5 0", nullptr,
         {1500, 0, 0}},
        {"xboard, fast mode", Mode::Xboard, false, Normal, "level 0 5 0|fast", nullptr, {70, 0, 0}},
        {"xboard, fast mode leaves st alone", Mode::Xboard, false, Normal, "st 5|fast", nullptr, {450, 0, 0}},
        {"xboard, losers plays faster", Mode::Xboard, false, Losers, "level 0 5 0", nullptr, {3000, 0, 0}},
        {"xboard, bughouse with 2 s a move, 6.5 s left", Mode::Xboard, false, Bughouse,
         "level 0 5 2|time 650|otim 650", nullptr, {120, 0, 0}},
        {"xboard, bughouse without increment", Mode::Xboard, false, Bughouse, "level 0 5 0", nullptr, {750, 0, 0}},
        {"xboard strong, game in 5", Mode::Xboard, true, Normal, "level 0 5 0", nullptr, {2495, 998, 0}},
        {"xboard strong, 2 12", Mode::Xboard, true, Normal, "level 0 2 12|time 12000|otim 12000", nullptr,
         {3695, 1478, 0}},
        {"xboard strong, 40 in 5", Mode::Xboard, true, Normal, "level 40 5 0", nullptr, {1625, 650, 0}},
        {"xboard strong, st 5", Mode::Xboard, true, Normal, "st 5", nullptr, {485, 0, 0}},
        // UCI: the clocks of the side to move, movestogo, movetime, the
        // limits without a clock, ponder and ponderhit, Move Overhead.
        {"uci, a minute each", Mode::Uci, false, Normal, "go wtime 60000 btime 60000", nullptr, {300, 0, 5900}},
        {"uci, a minute each and a second a move", Mode::Uci, false, Normal,
         "go wtime 60000 btime 60000 winc 1000 binc 1000", nullptr, {400, 0, 5900}},
        {"uci, behind by a quarter", Mode::Uci, false, Normal, "go wtime 30000 btime 40000", nullptr,
         {75, 0, 2900}},
        {"uci, black's clock for black", Mode::Uci, false, Normal,
         "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1BN2/PP3PPP/R2QKB1R b KQ - 1 8|"
         "go wtime 600000 btime 6000",
         nullptr, {15, 0, 540}},
        {"uci, half a second a move", Mode::Uci, false, Normal, "go wtime 60000 btime 60000 winc 500 binc 500",
         nullptr, {350, 0, 5900}},
        {"uci, 1.5 s a move", Mode::Uci, false, Normal, "go wtime 60000 btime 60000 winc 1500 binc 1500",
         nullptr, {450, 0, 5900}},
        {"uci, bughouse, half a second a move", Mode::Uci, false, Bughouse,
         "go wtime 60000 btime 60000 winc 500 binc 500", nullptr, {50, 0, 5900}},
        {"uci, 10 moves to go, a clock short of a whole second", Mode::Uci, false, Normal,
         "go wtime 59990 btime 59990 movestogo 10", nullptr, {499, 0, 5899}},
        {"uci, 20 moves to go", Mode::Uci, false, Normal, "go wtime 60000 btime 60000 movestogo 20", nullptr,
         {200, 0, 5900}},
        {"uci, movetime 1 s", Mode::Uci, false, Normal, "go movetime 1000", nullptr, {90, 0, 0}},
        {"uci, movetime beside the clocks", Mode::Uci, false, Normal, "go wtime 60000 btime 60000 movetime 2000",
         nullptr, {180, 0, 0}},
        {"uci, a go without limits keeps the last level", Mode::Uci, false, Normal, "go", nullptr, {650, 0, 29900}},
        {"uci, depth alone", Mode::Uci, false, Normal, "go depth 2", nullptr, {UNBOUNDED, 0, 0, 2}},
        {"uci, mate in 2 alone", Mode::Uci, false, Normal, "go mate 2", nullptr, {UNBOUNDED, 0, 0, 3}},
        {"uci, a depth beside the clocks", Mode::Uci, false, Normal, "go wtime 60000 btime 60000 depth 3", nullptr,
         {300, 0, 5900, 3}},
        {"uci, nodes alone", Mode::Uci, false, Normal, "go nodes 300", nullptr, {UNBOUNDED, 0, 0}},
        {"uci, infinite", Mode::Uci, false, Normal, "go infinite wtime 60000 btime 60000", "stop\n",
         {UNBOUNDED, 0, 0}},
        {"uci, ponder until stop", Mode::Uci, false, Normal, "go ponder wtime 60000 btime 60000", "stop\n",
         {UNBOUNDED, 0, 0}},
        {"uci, ponder then ponderhit", Mode::Uci, false, Normal, "go ponder wtime 60000 btime 60000",
         "ponderhit\n", {300, 0, 5900}},
        {"uci, ponder with movetime, ponderhit", Mode::Uci, false, Normal, "go ponder movetime 1000",
         "ponderhit\n", {90, 0, 0}},
        {"uci, ponder with a depth, ponderhit", Mode::Uci, false, Normal, "go ponder depth 2", "ponderhit\n",
         {UNBOUNDED, 0, 0, 2}},
        {"uci, Move Overhead 100 ms", Mode::Uci, false, Normal,
         "setoption name Move Overhead value 100|go wtime 60000 btime 60000", nullptr, {290, 0, 5890}},
        {"uci, losers", Mode::Uci, false, Losers, "go wtime 20000 btime 20000", nullptr, {200, 0, 1900}},
        {"uci strong, a minute each", Mode::Uci, true, Normal, "go wtime 60000 btime 60000", nullptr,
         {495, 198, 5900}},
        {"uci strong, ponderhit", Mode::Uci, true, Normal, "go ponder wtime 60000 btime 60000", "ponderhit\n",
         {495, 198, 5900}},
        {"uci strong, movetime 1 s", Mode::Uci, true, Normal, "go movetime 1000", nullptr, {95, 0, 0}},
    };
    for (const Row& row : rows) {
        const Seen got = run(row);
        EXPECT_EQ(row.expected.budget, got.budget) << row.what;
        EXPECT_EQ(row.expected.target, got.target) << row.what;
        EXPECT_EQ(row.expected.hard_limit, got.hard_limit) << row.what;
        EXPECT_EQ(row.expected.depth, got.depth) << row.what;
    }
}

}  // namespace

namespace {

TEST_F(TimeBudget, APonderhitWaitingWhenTheSearchStartsGivesThePlainBudget) {
    // The interface sent ponderhit right behind go ponder: the move is the
    // engine's own from the start, the safety net counted from then too.
    const char line[] = "ponderhit\n";
    ASSERT_EQ(static_cast<ssize_t>(sizeof line - 1), write(input_fd, line, sizeof line - 1));
    const Row row = {"uci, ponderhit before the search", Mode::Uci, false, Normal,
                     "go ponder wtime 60000 btime 60000", nullptr, {300, 0, 5900}};
    const Seen got = run(row);
    EXPECT_EQ(300, got.budget);
    EXPECT_EQ(5900, got.hard_limit);
}

TEST_F(TimeBudget, TheProofSearchHasItsShareOfTheMovesTarget) {
    // At 1 min + 1 s the strong style's target is a twentieth of the clock
    // and 2.2 increments in the losing games; the table proof search has
    // half of it in suicide, 30 % in losers.
    const struct {
        int var;
        int proof_budget;
    } cases[] = {{Suicide, 517 / 2}, {Losers, 517 * 30 / 100}};
    for (const auto& c : cases) {
        const Row row = {"xboard strong, 1 1", Mode::Xboard, true, c.var, "level 0 1 1", nullptr, {0, 0, 0}};
        run(row);
        EXPECT_EQ(c.proof_budget, time_manager.proof_budget()) << c.var;
    }
    variant = Normal;
    select_style(StyleName::Classic);
}

TEST_F(TimeBudget, TheProofSearchOfASearchWithoutTimeLimitHasNoneEither) {
    // The strong style gives the table proof search its share of the move's
    // budget: of a go infinite, all of it, not an overflowed product.
    const Row row = {"uci strong losers, infinite", Mode::Uci, true, Losers, "go infinite", "stop\n",
                     {UNBOUNDED, 0, 0}};
    const Seen got = run(row);
    EXPECT_EQ(UNBOUNDED, got.budget);
    EXPECT_EQ(time_manager.budget(), time_manager.proof_budget());
}

}  // namespace
