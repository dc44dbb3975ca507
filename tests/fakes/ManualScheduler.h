#pragma once

#include "platform/core/Scheduler.h"

#include <map>

// A scheduler on a clock that the test moves: advance() runs every timer that falls due, in the
// order of their due times, and nothing runs otherwise.
class ManualScheduler : public Scheduler {
public:
    Id schedule(double seconds, bool repeats, std::function<void()> action) override;
    void cancel(Id id) override;

    // Moves the clock on, running what falls due on the way (repeating timers as often as due).
    void advance(double seconds);
    double now() const override { return now_; }
    // Timers waiting.
    size_t pending() const { return timers_.size(); }

private:
    struct Entry {
        double due;
        double interval; // 0: single shot
        std::function<void()> action;
    };

    double now_ = 0;
    Id lastId_ = 0;
    std::map<Id, Entry> timers_;
};
