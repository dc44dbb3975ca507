#include "tests/fakes/ManualScheduler.h"

#include <algorithm>

Scheduler::Id ManualScheduler::schedule(double seconds, bool repeats, std::function<void()> action)
{
    const Id id = ++lastId_;
    const double delay = std::max(seconds, 0.0);
    timers_[id] = {now_ + delay, repeats ? std::max(delay, 1e-6) : 0, std::move(action)};
    return id;
}

void ManualScheduler::cancel(Id id)
{
    timers_.erase(id);
}

void ManualScheduler::advance(double seconds)
{
    const double end = now_ + seconds;
    // Small tolerance: a timer due at exactly the end of the step runs (0.1 + 0.1 + ...).
    constexpr double epsilon = 1e-9;
    for (;;) {
        auto next = std::min_element(timers_.begin(), timers_.end(), [this](const auto &a, const auto &b) {
            return runTime(a.second) < runTime(b.second);
        });
        if (next == timers_.end() || runTime(next->second) > end + epsilon)
            break;
        now_ = std::max(now_, runTime(next->second));
        ++fired_;
        // The action may cancel or schedule timers, this one included.
        std::function<void()> action = next->second.action;
        if (next->second.interval > 0)
            next->second.due += next->second.interval;
        else
            timers_.erase(next);
        action();
    }
    now_ = end;
}
