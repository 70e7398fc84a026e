// How long the engine may think about a move, and the search's clock.
#pragma once

// The time control and the two clocks as the interface reports them, with
// the defaults a fresh engine starts from: forty moves in five minutes.
inline constexpr long MOVES_PER_CONTROL_DEFAULT = 40;
inline constexpr long CONTROL_MINUTES_DEFAULT = 5;
inline constexpr long ENGINE_TIME_DEFAULT = 30000;
extern long engine_time;        // centiseconds
extern long opponent_time;      // centiseconds
extern long moves_per_control;  // 0 = the whole game is one period
extern long control_minutes;
extern long control_seconds;
extern long increment;          // seconds
extern int fixed_move_time;     // centiseconds, 0 = off
extern int time_surplus;        // centiseconds

// Every clock value above and below back to what a fresh engine starts
// from, the clock source included.
void reset_clock_state();

// Milliseconds the interface loses on every move (passing it on, the pipe,
// its own work): taken off every budget allocate_time gives (UCI option
// Move Overhead; 0 outside UCI mode).
extern int move_overhead_ms;
// The overhead in whole centiseconds, rounded up.
int move_overhead_cs();

// Centiseconds the running search may use; `exit` from analysis sets it to 0.
extern int allotted_time;

// Wall-clock reading split into whole seconds and milliseconds, the form the
// elapsed-time arithmetic works on.
struct ClockReading {
    long seconds;
    long millis;  // 0..999
};
extern ClockReading search_start;

ClockReading read_clock();
// Milliseconds on the same clock, for rates and the whisper's time.
long long clock_ms();
// Starts the clock that elapsed_cs measures from (every think, and `prove`).
void start_search_clock();
// Centiseconds since search_start.
int elapsed_cs();
// The elapsed time at which the own move's budget began: 0 (every think
// starts it again), or the moment a UCI ponderhit made the search the
// engine's own.
extern int budget_start_cs;
// Centiseconds of the budget used: elapsed_cs() from budget_start_cs on.
int budget_elapsed_cs();
// Tests replace the clock (nullptr: the monotonic clock again), so that
// time can follow the work done instead of the machine's speed.
using ClockSource = ClockReading (*)();
void set_clock_source(ClockSource source);
// Centiseconds between two readings: the millisecond difference divided by
// ten (truncating toward zero) plus a hundred per second of difference.
int centiseconds_between(const ClockReading& from, const ClockReading& to);

// Budget in centiseconds for the coming move from the level, the clocks and
// the variant. Under a moves-per-control level it spends two thirds of
// time_surplus and keeps the rest there. Whatever the rule gives, the budget
// stays within a third of the engine's clock after a reserve for the
// interface's latency, less the move overhead, and is at least 1.
int allocate_time();
// Adds to time_surplus, which saturates instead of overflowing.
void add_time_surplus(long long centis);
// The increment in centiseconds.
long long increment_centis();

// Budget under a fixed time per move: the interface counts the whole time,
// so a tenth of it (at least 0.1 s, at most 1 s) stays in reserve for
// printing, the pipe and the interface itself.
int fixed_time_budget(int fixed_centis);

// The partner's fast mode caps the own move's budget at this.
inline constexpr int FAST_MODE_BUDGET = 70;
// The budget under fast mode: capped at FAST_MODE_BUDGET.
int fast_mode_budget(int budget);
// An iteration deeper than the second starts only while at most two thirds
// of the budget are used: a deeper one would rarely finish in the rest.
bool iteration_may_start(int depth, int elapsed, int budget);
// After the own move under a moves-per-control level: the unused budget (or
// the overrun) and the increment carry over to the next move's budget.
void carry_time_surplus(int elapsed, int budget);

// Processor time in milliseconds, for the statistics block.
long processor_ms();

// ---- The strong style's time use -------------------------------------------
// On a game clock the strong style aims at a target time per move and stops
// an iteration at a later limit, which a fail low at the root raises
// further; iterations start by the target, sooner when the best move has
// stayed the same for several iterations, later when it just changed.
struct TimePlan {
    int target;     // centiseconds
    int stop;       // the search's limit (allotted_time)
    int fail_low;   // the limit once the best move fails low at the root
};
// The plan for the coming move from the clocks (a whole-game control; under
// moves per control the classic budget is the target). Every limit stays
// within a third of the clock after the latency reserve.
TimePlan plan_move_time();
// The plan of the running search: target 0 means the classic rules apply.
extern TimePlan move_plan;
// Under a fixed time per move: the strong style keeps only a small reserve.
int strong_fixed_budget(int fixed_centis);
// Whether an iteration at depth may start after elapsed centiseconds under
// the strong style's rules, given how many iterations in a row chose the
// same move (stable) and whether the last one changed it.
bool strong_iteration_may_start(int depth, int elapsed, int stable, bool changed);
// The root's best move failed low: the running search may take up to the
// plan's fail-low limit.
void extend_time_on_fail_low();
