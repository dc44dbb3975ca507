#pragma once

#include "platform/core/Scheduler.h"

#include <map>

// A scheduler on a clock that the test moves: advance() runs every timer that falls due, in the
// order they run in, and nothing runs otherwise. With a lateness set, timers run late, as
// on a busy main loop.
class ManualScheduler : public Scheduler {
public:
    Id schedule(double seconds, bool repeats, std::function<void()> action) override;
    void cancel(Id id) override;

    // Moves the clock on, running what falls due on the way (repeating timers as often as due).
    void advance(double seconds);
    double now() const override { return now_; }
    // Timers waiting.
    size_t pending() const { return timers_.size(); }
    // Timer actions run so far.
    int fired() const { return fired_; }
    // From now on a timer due at `due` runs late(due) seconds after it: the clock shows the late
    // time while it runs. A repeating timer keeps to its grid (the next run is due one interval
    // after this one was due, however late it ran), as Qt's precise timers do.
    void setLateness(std::function<double(double due)> late) { late_ = std::move(late); }

private:
    struct Entry {
        double due;
        double interval; // 0: single shot
        std::function<void()> action;
    };

    double runTime(const Entry &entry) const { return entry.due + (late_ ? late_(entry.due) : 0); }

    double now_ = 0;
    Id lastId_ = 0;
    int fired_ = 0;
    std::function<double(double due)> late_;
    std::map<Id, Entry> timers_;
};
