#include "search/timecontrol.h"

#include <ctime>

#include "board/position.h"
#include "board/state.h"
#include "search/style.h"

long engine_time = ENGINE_TIME_DEFAULT;
long opponent_time = 0;
long moves_per_control = MOVES_PER_CONTROL_DEFAULT;
long control_minutes = CONTROL_MINUTES_DEFAULT;
long control_seconds = 0;
long increment = 0;
int fixed_move_time = 0;
int time_surplus = 0;
int allotted_time = 0;
TimePlan move_plan = {0, 0, 0};
int move_overhead_ms = 0;
int budget_start_cs = 0;
ClockReading search_start = {0, 0};

namespace {
ClockSource clock_source = nullptr;
}  // namespace

void set_clock_source(ClockSource source) { clock_source = source; }

void reset_clock_state() {
    engine_time = ENGINE_TIME_DEFAULT;
    opponent_time = 0;
    moves_per_control = MOVES_PER_CONTROL_DEFAULT;
    control_minutes = CONTROL_MINUTES_DEFAULT;
    control_seconds = 0;
    increment = 0;
    fixed_move_time = 0;
    time_surplus = 0;
    allotted_time = 0;
    move_overhead_ms = 0;
    budget_start_cs = 0;
    search_start = {0, 0};
    clock_source = nullptr;
}

// A monotonic clock: an adjustment of the system time during a search must
// neither stop it at once nor let it run for ever.
ClockReading read_clock() {
    if (clock_source) return clock_source();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return {static_cast<long>(now.tv_sec), static_cast<long>(now.tv_nsec / 1000000)};
}

long long clock_ms() {
    ClockReading now = read_clock();
    return static_cast<long long>(now.seconds) * 1000 + now.millis;
}

void start_search_clock() {
    search_start = read_clock();
    budget_start_cs = 0;
}

int centiseconds_between(const ClockReading& from, const ClockReading& to) {
    return static_cast<int>((to.millis - from.millis) / 10 + (to.seconds - from.seconds) * 100);
}

int elapsed_cs() { return centiseconds_between(search_start, read_clock()); }

int budget_elapsed_cs() { return elapsed_cs() - budget_start_cs; }

namespace {

// Both clocks are known in protocol and UCI mode; at the console only the
// engine's own is.
bool both_clocks_known() { return xboard_mode || uci_mode; }

double base_time_cs() { return control_seconds * 100.0 + control_minutes * 6000.0; }

// Spreads the base time over the moves of the period, keeping a second per
// move in reserve (half the share when a move has less than two seconds),
// plus the carried-over surplus.
double period_share() {
    const double share = base_time_cs() / static_cast<double>(moves_per_control);
    double t = share - (share > 200.0 ? 100.0 : share / 2);
    if (time_surplus != 0) {
        double spent = time_surplus * 2.0 / 3.0;
        t += spent;
        time_surplus = static_cast<int>(time_surplus - spent);
    }
    return t;
}

// A whole-game control: a fraction of the engine's clock, the fraction
// growing when the engine is behind the opponent and shrinking when ahead.
double whole_game_share() {
    int divisor = 20;
    bool short_game = control_minutes < 6 && increment == 0;
    bool base_mostly_used = 0.8 * base_time_cs() > static_cast<double>(engine_time);
    if ((short_game || base_mostly_used) && both_clocks_known()) {
        double behind = static_cast<double>(opponent_time - engine_time);
        if (behind > 0.2 * opponent_time) divisor = 40;
        else if (behind > 0.1 * opponent_time) divisor = 30;
        else if (behind > 0.05 * opponent_time) divisor = 25;
    }
    if (variant == Suicide || variant == Losers) {
        divisor -= 10;
    } else if (both_clocks_known()) {
        double ahead = static_cast<double>(engine_time - opponent_time);
        if (ahead > 0.2 * engine_time) divisor -= 10;
        else if (ahead > 0.1 * engine_time) divisor -= 5;
    }
    double t = static_cast<double>(engine_time) / divisor;
    if (increment != 0) {
        double inc = 100.0 * increment;
        double rest = engine_time - t;
        if (rest - inc > 500) t += inc;
        else if (rest - inc * 2.0 / 3.0 > 100) t += inc * 2.0 / 3.0;
    }
    return t;
}

// Bughouse moves come fast: with an increment the budget follows the clock
// in steps of the increment alone.
double bughouse_share(double t) {
    if (increment == 0) return t / 2;
    long inc = increment;
    if (engine_time >= 1000) return 100.0 * inc;
    if (engine_time < 200) return 5;
    if (engine_time < 300) return 20.0 * inc;
    if (engine_time < 400) return 30.0 * inc;
    if (engine_time < 500) return 40.0 * inc;
    if (engine_time < 600) return 50.0 * inc;
    if (engine_time < 700) return 60.0 * inc;
    if (engine_time < 800) return 70.0 * inc;
    if (engine_time < 900) return 80.0 * inc;
    return 90.0 * inc;
}

}  // namespace

int fixed_time_budget(int fixed_centis) {
    if (fixed_centis <= 0) return fixed_centis;
    int reserve = fixed_centis / 10;
    if (reserve < 10) reserve = 10;
    if (reserve > 100) reserve = 100;
    return fixed_centis - reserve;
}

namespace {

// Time the interface and the pipe may take to pass a move on: never spent,
// though at most a quarter of a nearly empty clock.
constexpr double LATENCY_RESERVE = 50;
// No rule may spend more than this share of what the clock holds beyond the
// reserve: the moves still to come need the rest, and the rules for periods
// and for bughouse increments do not look at the clock themselves.
constexpr double CLOCK_SHARE = 1.0 / 3.0;
// time_surplus stays within this, so adding to it can never overflow.
constexpr long long SURPLUS_LIMIT = 100000000;  // about 11 days

double clock_cap() {
    const double left = static_cast<double>(engine_time);
    double reserve = left / 4 < LATENCY_RESERVE ? left / 4 : LATENCY_RESERVE;
    return (left - reserve) * CLOCK_SHARE;
}

}  // namespace

int allocate_time() {
    double t = moves_per_control > 0 ? period_share() : whole_game_share();
    if (variant == Bughouse) t = bughouse_share(t);
    const double cap = clock_cap();
    if (t > cap) t = cap;
    t -= move_overhead_cs();
    // A clock at or below zero still leaves the first iterations their
    // moment; absurd clock values must not overflow the conversion.
    if (t < 1) t = 1;
    if (t > 1e9) t = 1e9;
    return static_cast<int>(t);
}

void add_time_surplus(long long centis) {
    long long sum = static_cast<long long>(time_surplus) + centis;
    if (sum > SURPLUS_LIMIT) sum = SURPLUS_LIMIT;
    if (sum < -SURPLUS_LIMIT) sum = -SURPLUS_LIMIT;
    time_surplus = static_cast<int>(sum);
}

int move_overhead_cs() { return (move_overhead_ms + 9) / 10; }

long long increment_centis() { return 100LL * increment; }

long processor_ms() {
    return static_cast<long>(static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC);
}

int fast_mode_budget(int budget) { return budget > FAST_MODE_BUDGET ? FAST_MODE_BUDGET : budget; }

bool iteration_may_start(int depth, int elapsed, int budget) {
    return depth <= 2 || elapsed <= budget * 2 / 3;
}

void carry_time_surplus(int elapsed, int budget) {
    add_time_surplus(static_cast<long long>(budget) - elapsed + increment_centis());
}

TimePlan plan_move_time() {
    const double left = static_cast<double>(engine_time);
    const double cap = clock_cap();
    double target;
    if (moves_per_control > 0 || variant == Bughouse) {
        // allocate_time has taken the move overhead off; within does so once.
        target = allocate_time() + move_overhead_cs();
    } else {
        // Thirty moves to come out of what the clock holds, plus most of the
        // increment while the clock holds more than a few increments.
        const double inc = 100.0 * increment;
        target = (left - LATENCY_RESERVE) / 30;
        if (left > 4 * inc) target += 0.9 * inc;
    }
    auto within = [cap](double t) {
        if (t > cap) t = cap;
        t -= move_overhead_cs();
        if (t < 1) t = 1;
        if (t > 1e9) t = 1e9;
        return static_cast<int>(t);
    };
    return {within(target), within(target * 2.5), within(target * 5)};
}

int strong_fixed_budget(int fixed_centis) {
    if (fixed_centis <= 0) return fixed_centis;
    // In long arithmetic: a move time of days would overflow an int.
    long long reserve = static_cast<long long>(fixed_centis) * style().time.fixed_reserve_permille / 1000;
    if (reserve < 5) reserve = 5;
    if (reserve > 50) reserve = 50;
    return fixed_centis - reserve > 1 ? static_cast<int>(fixed_centis - reserve) : 1;
}

bool strong_iteration_may_start(int depth, int elapsed, int stable, bool changed) {
    if (depth <= 2) return true;
    if (move_plan.target <= 0) return elapsed < allotted_time;
    // A move that several iterations agree on is kept with less thought; a
    // move that just changed gets more.
    int percent = 60;
    if (changed) percent = 90;
    else if (stable >= 6) percent = 25;
    else if (stable >= 3) percent = 40;
    return elapsed < static_cast<long long>(move_plan.target) * percent / 100;
}

void extend_time_on_fail_low() {
    if (move_plan.target > 0 && allotted_time < move_plan.fail_low) allotted_time = move_plan.fail_low;
}
