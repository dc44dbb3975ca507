#pragma once

#include <cstdint>
#include <functional>

// Timers for headless controllers: the main loop's clock in the app, a clock that tests move by
// hand (tests/fakes/ManualScheduler) in tests, so a controller's delays and ticks run without
// real-time waits. Actions run on the scheduling thread's loop (the main thread); a cancelled
// timer's action never runs. Main thread only.
class Scheduler {
public:
    using Id = uint64_t;

    virtual ~Scheduler() = default;
    // Runs action after the given seconds, then every that many seconds when repeats is set.
    // Ids are never 0, so 0 can stand for "no timer".
    virtual Id schedule(double seconds, bool repeats, std::function<void()> action) = 0;
    // Cancels a timer; an unknown id or 0 is ignored. Safe from inside the timer's own action.
    virtual void cancel(Id id) = 0;
    // Seconds on the scheduler's clock: monotonic, only differences count.
    virtual double now() const = 0;

    // The main loop's scheduler.
    static Scheduler &mainLoop();
};
