#include "search/timecontrol.h"

#include <ctime>

#include "board/position.h"
#include "board/state.h"
#include "search/style.h"

TimeManager time_manager;

namespace {
ClockSource clock_source = nullptr;
// The budget reported for a search without a time limit.
constexpr int UNBOUNDED_BUDGET = 100000000;
}  // namespace

void set_clock_source(ClockSource source) { clock_source = source; }

void TimeManager::reset() {
    *this = TimeManager{};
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

int centiseconds_between(const ClockReading& from, const ClockReading& to) {
    return static_cast<int>((to.millis - from.millis) / 10 + (to.seconds - from.seconds) * 100);
}

void TimeManager::start_clock() {
    search_start_ = read_clock();
    budget_start_ = 0;
}

int TimeManager::elapsed() const { return centiseconds_between(search_start_, read_clock()); }

int TimeManager::budget_elapsed() const { return elapsed() - budget_start_; }

int elapsed_cs() { return time_manager.elapsed(); }

namespace {

// Time the interface and the pipe may take to pass a move on: never spent,
// though at most a quarter of a nearly empty clock.
constexpr double LATENCY_RESERVE = 50;
// No rule may spend more than this share of what the clock holds beyond the
// reserve: the moves still to come need the rest, and the rules for periods
// and for bughouse increments do not look at the clock themselves.
constexpr double CLOCK_SHARE = 1.0 / 3.0;
// The surplus stays within this, so adding to it can never overflow.
constexpr long long SURPLUS_LIMIT = 100000000;  // about 11 days

// A game shorter than this, without an increment, is short: the opponent's
// clock is looked at from the first move on.
constexpr long SHORT_GAME_BASE = 6 * 6000;

}  // namespace

// Spreads the base time over the moves of the period, keeping a second per
// move in reserve (half the share when a move has less than two seconds),
// plus the carried-over surplus.
double TimeManager::period_share() {
    const double share = static_cast<double>(limits.base_time) / static_cast<double>(limits.moves_to_go);
    double t = share - (share > 200.0 ? 100.0 : share / 2);
    if (surplus_ != 0) {
        double spent = surplus_ * 2.0 / 3.0;
        t += spent;
        surplus_ = static_cast<int>(surplus_ - spent);
    }
    return t;
}

// A whole-game control: a fraction of the engine's clock, the fraction
// growing when the engine is behind the opponent and shrinking when ahead.
double TimeManager::whole_game_share() const {
    const long engine_time = limits.engine_time;
    const long opponent_time = limits.opponent_time;
    const bool both_clocks_known = limits.opponent_clock_known;
    int divisor = 20;
    bool short_game = limits.base_time < SHORT_GAME_BASE && limits.increment_ms == 0;
    bool base_mostly_used = 0.8 * static_cast<double>(limits.base_time) > static_cast<double>(engine_time);
    if ((short_game || base_mostly_used) && both_clocks_known) {
        double behind = static_cast<double>(opponent_time - engine_time);
        if (behind > 0.2 * opponent_time) divisor = 40;
        else if (behind > 0.1 * opponent_time) divisor = 30;
        else if (behind > 0.05 * opponent_time) divisor = 25;
    }
    if (variant == Suicide || variant == Losers) {
        divisor -= 10;
    } else if (both_clocks_known) {
        double ahead = static_cast<double>(engine_time - opponent_time);
        if (ahead > 0.2 * engine_time) divisor -= 10;
        else if (ahead > 0.1 * engine_time) divisor -= 5;
    }
    double t = static_cast<double>(engine_time) / divisor;
    if (limits.increment_ms != 0) {
        double inc = limits.increment_ms / 10.0;
        double rest = engine_time - t;
        if (rest - inc > 500) t += inc;
        else if (rest - inc * 2.0 / 3.0 > 100) t += inc * 2.0 / 3.0;
    }
    return t;
}

// Bughouse moves come fast: with an increment the budget follows the clock
// in steps of the increment alone (the step times the increment in seconds).
double TimeManager::bughouse_share(double t) const {
    const long inc = limits.increment_ms;
    if (inc == 0) return t / 2;
    const long engine_time = limits.engine_time;
    auto steps = [inc](int n) { return static_cast<double>(n * inc) / 1000.0; };
    if (engine_time >= 1000) return steps(100);
    if (engine_time < 200) return 5;
    if (engine_time < 300) return steps(20);
    if (engine_time < 400) return steps(30);
    if (engine_time < 500) return steps(40);
    if (engine_time < 600) return steps(50);
    if (engine_time < 700) return steps(60);
    if (engine_time < 800) return steps(70);
    if (engine_time < 900) return steps(80);
    return steps(90);
}

int fixed_time_budget(int fixed_centis) {
    if (fixed_centis <= 0) return fixed_centis;
    int reserve = fixed_centis / 10;
    if (reserve < 10) reserve = 10;
    if (reserve > 100) reserve = 100;
    return fixed_centis - reserve;
}

double TimeManager::clock_cap() const {
    const double left = static_cast<double>(limits.engine_time);
    double reserve = left / 4 < LATENCY_RESERVE ? left / 4 : LATENCY_RESERVE;
    return (left - reserve) * CLOCK_SHARE;
}

// Within the clock's cap, less the move overhead; at least 1 (a clock at or
// below zero still leaves the first iterations their moment), and absurd
// clock values must not overflow the conversion.
int TimeManager::within_cap(double t) const {
    const double cap = clock_cap();
    if (t > cap) t = cap;
    t -= move_overhead_cs();
    if (t < 1) t = 1;
    if (t > 1e9) t = 1e9;
    return static_cast<int>(t);
}

int TimeManager::allocate() {
    double t = limits.moves_to_go > 0 ? period_share() : whole_game_share();
    if (variant == Bughouse) t = bughouse_share(t);
    return within_cap(t);
}

void TimeManager::add_surplus(long long centis) {
    long long sum = static_cast<long long>(surplus_) + centis;
    if (sum > SURPLUS_LIMIT) sum = SURPLUS_LIMIT;
    if (sum < -SURPLUS_LIMIT) sum = -SURPLUS_LIMIT;
    surplus_ = static_cast<int>(sum);
}

long processor_ms() {
    return static_cast<long>(static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC);
}

int fast_mode_budget(int budget) { return budget > FAST_MODE_BUDGET ? FAST_MODE_BUDGET : budget; }

bool iteration_may_start(int depth, int elapsed, int budget) {
    return depth <= 2 || elapsed <= budget * 2 / 3;
}

void TimeManager::carry_surplus(int elapsed, int budget) {
    add_surplus(static_cast<long long>(budget) - elapsed + increment_centis());
}

bool TimeManager::move_done(int* elapsed_out) {
    if (limits.moves_to_go == 0) return false;
    *elapsed_out = elapsed();
    carry_surplus(*elapsed_out, budget_);
    return true;
}

TimePlan TimeManager::plan_move_time() {
    const double left = static_cast<double>(limits.engine_time);
    double target;
    if (limits.moves_to_go > 0 || variant == Bughouse) {
        // allocate has taken the move overhead off; within_cap does so once.
        target = allocate() + move_overhead_cs();
    } else {
        // Thirty moves to come out of what the clock holds (crazyhouse,
        // suicide and losers: the style's numbers), plus most of the
        // increment while the clock holds more than a few increments, and
        // more than two increments while it holds more than ten: a move
        // mostly ends well before its target, and with less the clock would
        // grow to thirty increments and more, unspent.
        const double inc = limits.increment_ms / 10.0;
        const bool losing_game = variant == Suicide || variant == Losers;
        const int to_come = variant == Crazyhouse ? style().time.crazyhouse_moves_to_come
                            : losing_game         ? style().time.losing_game_moves_to_come
                                                  : 30;
        target = (left - LATENCY_RESERVE) / to_come;
        if (left > 10 * inc) target += 2.2 * inc;
        else if (left > 4 * inc) target += 0.9 * inc;
    }
    return {within_cap(target), within_cap(target * 2.5), within_cap(target * 5)};
}

int strong_fixed_budget(int fixed_centis) {
    if (fixed_centis <= 0) return fixed_centis;
    // In long arithmetic: a move time of days would overflow an int.
    long long reserve = static_cast<long long>(fixed_centis) * style().time.fixed_reserve_permille / 1000;
    if (reserve < 5) reserve = 5;
    if (reserve > 50) reserve = 50;
    return fixed_centis - reserve > 1 ? static_cast<int>(fixed_centis - reserve) : 1;
}

// The budget of a move the clocks bound: the classic allocation, the
// partner's hurry, or the strong style's plan.
void TimeManager::set_clock_budget(bool fast) {
    if (fast) {
        const int t = allocate();
        budget_ = fast_mode_budget(t);
        capped_ = budget_ != t;
    } else if (style().time.managed_clock) {
        plan_ = plan_move_time();
        budget_ = plan_.stop;
    } else {
        budget_ = allocate();
    }
}

// The safety net from the engine's remaining time less the move overhead:
// the search stops once the budget's start plus most of that time passes.
void TimeManager::set_safety_net() {
    long left = limits.engine_time < UNBOUNDED_BUDGET ? limits.engine_time : UNBOUNDED_BUDGET;
    left -= move_overhead_cs();
    const int net = left > 0 ? fixed_time_budget(static_cast<int>(left)) : 0;
    hard_limit_ = budget_start_ + (net > 1 ? net : 1);
}

void TimeManager::plan_search(bool background, bool fast) {
    plan_ = {0, 0, 0};
    unbounded_ = false;
    capped_ = false;
    after_ponderhit_ = false;
    hard_limit_ = 0;
    background_ = background;
    if (background) {
        budget_ = background_limit_ > 0 && background_limit_ < BACKGROUND_BUDGET ? background_limit_
                                                                                 : BACKGROUND_BUDGET;
        return;
    }
    if (limits.infinite || limits.ponder) {
        budget_ = UNBOUNDED_BUDGET;
        unbounded_ = true;
        return;
    }
    set_own_budget(fast);
}

// The budget of the engine's own move, at the start of its search or at a
// ponderhit: a fixed move time, no time limit (a go bounded by depth, nodes
// or mate alone), or the clocks' budget with the UCI safety net.
void TimeManager::set_own_budget(bool fast) {
    unbounded_ = false;
    if (limits.move_time != 0) {
        budget_ = style().time.fixed_reserve_permille ? strong_fixed_budget(limits.move_time)
                                                      : fixed_time_budget(limits.move_time);
    } else if (!limits.use_clock) {
        budget_ = UNBOUNDED_BUDGET;
        unbounded_ = true;
    } else {
        set_clock_budget(fast);
        if (limits.safety_net) set_safety_net();
    }
}

void TimeManager::ponderhit() {
    if (!limits.ponder) return;
    limits.ponder = false;
    if (limits.infinite) return;
    // The move's budget counts from now, as for a go without ponder: the
    // time spent pondering was the opponent's.
    budget_start_ = elapsed();
    after_ponderhit_ = true;
    set_own_budget(false);
}

bool TimeManager::past_hard_limit() const {
    if (after_ponderhit_ && budget_spent()) return true;
    return hard_limit_ > 0 && elapsed() >= hard_limit_;
}

int TimeManager::depth_limit(int ceiling) const {
    long depth = limits.depth > 0 ? limits.depth : ceiling;
    // A mate in N moves is found within 2N - 1 plies.
    if (limits.mate > 0 && 2L * limits.mate - 1 < depth) depth = 2L * limits.mate - 1;
    return depth < ceiling ? static_cast<int>(depth) : ceiling;
}

void TimeManager::set_budget(int centis) {
    budget_ = centis;
    unbounded_ = false;
    plan_ = {0, 0, 0};
}

void TimeManager::set_plan(const TimePlan& plan) {
    plan_ = plan;
    budget_ = plan.stop;
    unbounded_ = false;
}

bool TimeManager::iteration_may_start_at(int depth, int used, int stable, bool changed) const {
    if (unbounded_) return true;
    if (!style().time.managed_clock || background_) return ::iteration_may_start(depth, used, budget_);
    if (depth <= 2) return true;
    if (plan_.target <= 0) return used < budget_;
    // A move that several iterations agree on is kept with less thought; a
    // move that just changed gets more.
    int percent = 60;
    if (changed) percent = 90;
    else if (stable >= 6) percent = 25;
    else if (stable >= 3) percent = 40;
    return used < static_cast<long long>(plan_.target) * percent / 100;
}

void TimeManager::extend_on_fail_low() {
    if (plan_.target > 0 && budget_ < plan_.fail_low) budget_ = plan_.fail_low;
}

void TimeManager::give_proof_share(int percent) {
    // On a managed clock the share is of the move's target time, not of its
    // hard stop.
    // In long arithmetic: the budget of a search without a time limit times
    // the percentage overflows an int.
    const long long budget = plan_.target > 0 ? plan_.target : budget_;
    // A search without a time limit leaves none to the proof search either.
    if (budget >= UNBOUNDED_BUDGET) {
        proof_budget_ = static_cast<int>(budget);
        return;
    }
    proof_budget_ = static_cast<int>(budget * percent / 100);
}

void TimeManager::after_proof_share() {
    if (plan_.target <= 0) return;
    const int used = budget_elapsed();
    const int left = plan_.target - used;
    plan_.target = left > plan_.target / 4 ? left : plan_.target / 4;
    budget_start_ += used;
    // The stops stay where they were: counted from the new start, they are
    // shorter by the time the proof search took.
    budget_ = budget_ - used > 1 ? budget_ - used : 1;
    plan_.stop = plan_.stop - used > 1 ? plan_.stop - used : 1;
    plan_.fail_low = plan_.fail_low - used > 1 ? plan_.fail_low - used : 1;
}

void TimeManager::clock_reported() {
    reported_ms_ = clock_ms();
    waited_on_turn_ = false;
}

long TimeManager::own_clock_now() const {
    if (reported_ms_ < 0) return -1;
    const long long left = limits.engine_time - (clock_ms() - reported_ms_) / 10;
    return left > 0 ? static_cast<long>(left) : 0;
}

void TimeManager::count_waited_time() {
    if (!waited_on_turn_) return;
    waited_on_turn_ = false;
    const long now = own_clock_now();
    if (now < 0) return;
    limits.engine_time = now;
    reported_ms_ = clock_ms();
}
