// How long the engine may think about a move: the limits every front end
// fills, the time manager that turns them into the move's budget, and the
// search's clock.
#pragma once

// ---- The clock ----------------------------------------------------------

// Wall-clock reading split into whole seconds and milliseconds, the form the
// elapsed-time arithmetic works on.
struct ClockReading {
    long seconds;
    long millis;  // 0..999
};

ClockReading read_clock();
// Milliseconds on the same clock, for rates and the whisper's time.
long long clock_ms();
// Tests replace the clock (nullptr: the monotonic clock again), so that
// time can follow the work done instead of the machine's speed.
using ClockSource = ClockReading (*)();
void set_clock_source(ClockSource source);
// Centiseconds between two readings: the millisecond difference divided by
// ten (truncating toward zero) plus a hundred per second of difference.
int centiseconds_between(const ClockReading& from, const ClockReading& to);
// Processor time in milliseconds, for the statistics block.
long processor_ms();

// ---- The limits ---------------------------------------------------------

// The time control a fresh engine starts from: forty moves in five minutes.
inline constexpr long MOVES_PER_CONTROL_DEFAULT = 40;
inline constexpr long CONTROL_MINUTES_DEFAULT = 5;
inline constexpr long ENGINE_TIME_DEFAULT = 30000;

// What the interface allows the coming search, as the front ends fill it:
// the console and xboard from level, time, otim and st (the values stay
// until the next such command), UCI from each go (the clocks and the level
// stay for a later go without limits; the rest holds for one go).
struct Limits {
    // The clocks, as the interface last reported them (centiseconds).
    long engine_time = ENGINE_TIME_DEFAULT;
    long opponent_time = 0;
    // Time added per move, the engine's and the opponent's (milliseconds).
    long increment_ms = 0;
    long opponent_increment_ms = 0;
    // The moves the base time is for, 0: the rest of the game (xboard: the
    // level's moves per control, spread over evenly whatever the clocks
    // say; UCI: movestogo, with the clock as it is now as the base).
    long moves_to_go = MOVES_PER_CONTROL_DEFAULT;
    // The base time (centiseconds): of the period, or of the whole game
    // (UCI: the longest own clock seen since ucinewgame).
    long base_time = CONTROL_MINUTES_DEFAULT * 6000;
    // A fixed time per move (centiseconds, 0: none): st, go movetime.
    int move_time = 0;
    // Ends the search without a clock (0: none): plies, nodes, a mate in
    // this many moves.
    int depth = 0;
    long nodes = 0;
    int mate = 0;
    // go infinite: only stop ends the search. go ponder: the opponent's
    // time, until ponderhit makes the move the engine's own, or stop.
    bool infinite = false;
    bool ponder = false;
    // The clocks bound the search (always at the console and in xboard; in
    // UCI a go with a clock, or with no limit at all).
    bool use_clock = true;
    // The opponent's clock is known (xboard and UCI; at the console only
    // the engine's own is).
    bool opponent_clock_known = false;
    // The interface keeps the clock itself (UCI): the search stops short of
    // running out of the engine's remaining time whatever the budget says.
    bool safety_net = false;
};

// Budget of a ponder or analysis search: until input arrives.
inline constexpr int BACKGROUND_BUDGET = 999999;
// The partner's fast mode caps the own move's budget at this.
inline constexpr int FAST_MODE_BUDGET = 70;

// Budget under a fixed time per move: the interface counts the whole time,
// so a tenth of it (at least 0.1 s, at most 1 s) stays in reserve for
// printing, the pipe and the interface itself.
int fixed_time_budget(int fixed_centis);
// The strong style under a fixed time per move keeps only a small reserve.
int strong_fixed_budget(int fixed_centis);
// The budget under fast mode: capped at FAST_MODE_BUDGET.
int fast_mode_budget(int budget);
// An iteration deeper than the second starts only while at most two thirds
// of the budget are used: a deeper one would rarely finish in the rest.
bool iteration_may_start(int depth, int elapsed, int budget);

// The strong style's plan on a game clock: a target time per move, and an
// iteration stops at a later limit, which a fail low at the root raises
// further; iterations start by the target, sooner when the best move has
// stayed the same for several iterations, later when it just changed.
struct TimePlan {
    int target;    // centiseconds; 0: the classic rules apply
    int stop;      // the search's limit (the budget)
    int fail_low;  // the limit once the best move fails low at the root
};

// ---- The time manager ---------------------------------------------------

// Turns the limits into the budget of each search and answers the search's
// questions about time. All times are centiseconds on the search's clock,
// which every think starts again.
class TimeManager {
public:
    Limits limits;
    // Milliseconds the interface loses on every move (passing it on, the
    // pipe, its own work): taken off every clock budget (UCI option Move
    // Overhead; 0 outside UCI mode).
    int move_overhead_ms = 0;

    // Back to what a fresh engine starts from, the clock source included.
    void reset();

    // Starts the search's clock (every think, and `prove`): the budget
    // counts from now.
    void start_clock();
    // Centiseconds since the clock started.
    int elapsed() const;
    // Centiseconds of the budget used: from the budget's start (the clock's
    // start, or a ponderhit) on.
    int budget_elapsed() const;
    int budget_start() const { return budget_start_; }
    const ClockReading& started() const { return search_start_; }

    // The budget of the coming search: a background search's; a fixed move
    // time's; none for infinite, ponder, or a search bounded by depth or
    // nodes alone; else the clocks' (fast: the partner's hurry caps it).
    // Sets the UCI clock's safety net too.
    void plan_search(bool background, bool fast);
    // The search's budget (the strong style: its stop), BACKGROUND_BUDGET,
    // or a large value when the search has no time limit.
    int budget() const { return budget_; }
    // The search has no time limit: only stop, ponderhit, depth or nodes
    // end it.
    bool unbounded() const { return unbounded_; }
    // The strong style's plan (target 0: the classic rules).
    const TimePlan& plan() const { return plan_; }
    // UCI: the elapsed time at which the safety net stops the search (0: none).
    int hard_limit() const { return hard_limit_; }
    // Whether budget() is a capped share of the clock (fast mode).
    bool budget_capped() const { return capped_; }
    // The deepest iteration: the limit given, the limits' depth, and a mate
    // in N moves found within 2N - 1 plies.
    int depth_limit(int ceiling) const;

    // A budget given outright (a search run without think: tests, the
    // proof search's own callers), or the strong style's plan with its stop
    // as the budget.
    void set_budget(int centis);
    void set_plan(const TimePlan& plan);

    // May an iteration at depth start, given how many iterations in a row
    // chose the same move (the strong style looks at it) and whether the
    // last one changed it; _at: with elapsed centiseconds of the budget used.
    bool iteration_may_start(int depth, int stable, bool changed) const {
        return iteration_may_start_at(depth, budget_elapsed(), stable, changed);
    }
    bool iteration_may_start_at(int depth, int elapsed, int stable, bool changed) const;
    // The budget is spent: the search must stop.
    bool budget_spent() const { return !unbounded_ && budget_elapsed() >= budget_; }
    // UCI: the safety net is reached, or the budget given at a ponderhit is
    // spent (which ends the proof-number search too).
    bool past_hard_limit() const;
    // The root's best move failed low: the strong style's search may take
    // up to the plan's fail-low limit.
    void extend_on_fail_low();
    // The strong style's table proof search used part of the target: the
    // alpha-beta search plans on what is left (a quarter of the target at
    // least), counted from now; its stops, normal and after a fail low,
    // stay where they were.
    void after_proof_share();
    // ponderhit: the move is the engine's own from now, with the budget of
    // the same go without ponder.
    void ponderhit();
    // The search is to end at once (`exit` from analysis).
    void stop_now() { budget_ = 0; unbounded_ = false; }
    // A background search that must end by then, centiseconds from its
    // start (a bughouse sit that ends on the clock); 0: only input ends it.
    void set_background_limit(int centis) { background_limit_ = centis; }

    // The interface reported the engine's clock just now (`time`). The
    // engine keeps no clock of its own, except that a bughouse sit spends
    // its time with no search to count it: the clock left now is the last
    // report less the time since (-1: no report yet).
    void clock_reported();
    long own_clock_now() const;
    // The engine sits on its own turn: its clock runs unseen by the budgets.
    void waiting_on_turn() { waited_on_turn_ = true; }
    // After such a wait the budgets read the clock as it stands now.
    void count_waited_time();

    // Centiseconds the proof-number search may use: the move's budget (the
    // strong style's share of its target), or the console's typed budget.
    int proof_budget() const { return proof_budget_; }
    void set_proof_budget(int centis) { proof_budget_ = centis; }
    // The share of the move's budget the table proof search gets.
    void give_proof_share(int percent);

    // The move is done after a search: under a moves-per-control level the
    // unused budget (or the overrun) and the increment carry over to the
    // next move's budget; true then, with the elapsed time counted.
    bool move_done(int* elapsed);
    // The carry of move_done for a given elapsed time and budget.
    void carry_surplus(int elapsed, int budget);
    // A book move played without a search: the increment carries over.
    void book_move_played() { add_surplus(increment_centis()); }

    // The classic budget from the level, the clocks and the variant. Under
    // a moves-per-control level it spends two thirds of the surplus and
    // keeps the rest. Whatever the rule gives, the budget stays within a
    // third of the engine's clock after a reserve for the interface's
    // latency, less the move overhead, and is at least 1.
    int allocate();
    // The strong style's plan from the clocks (a whole-game control; under
    // moves per control the classic budget is the target). Every limit
    // stays within a third of the clock after the latency reserve.
    TimePlan plan_move_time();
    // Time saved on earlier moves under a moves-per-control level.
    int surplus() const { return surplus_; }
    void set_surplus(int centis) { surplus_ = centis; }
    // Adds to the surplus, which saturates instead of overflowing.
    void add_surplus(long long centis);
    // The increment in centiseconds.
    long long increment_centis() const { return limits.increment_ms / 10; }
    // The move overhead in whole centiseconds, rounded up.
    int move_overhead_cs() const { return (move_overhead_ms + 9) / 10; }

private:
    void set_own_budget(bool fast);
    void set_clock_budget(bool fast);
    void set_safety_net();
    double period_share();
    double whole_game_share() const;
    double bughouse_share(double t) const;
    double clock_cap() const;
    int within_cap(double t) const;

    ClockReading search_start_ = {0, 0};
    int budget_start_ = 0;
    int budget_ = 0;
    bool unbounded_ = false;
    bool capped_ = false;
    bool background_ = false;
    bool after_ponderhit_ = false;
    int hard_limit_ = 0;  // elapsed time of the safety net, 0: none
    TimePlan plan_ = {0, 0, 0};
    int surplus_ = 0;
    int proof_budget_ = 0;
    int background_limit_ = 0;
    long long reported_ms_ = -1;  // clock_ms() of the last `time`, -1: none
    bool waited_on_turn_ = false;
};

// The engine's one time manager.
extern TimeManager time_manager;

// Centiseconds since the search's clock started (time_manager.elapsed()).
int elapsed_cs();
