#include "platform/core/Scheduler.h"

#include "platform/core/Timer.h"

#include <chrono>
#include <map>
#include <memory>

namespace {

// Every timer is a Timer of its own, kept until it is cancelled or has fired once.
class MainLoopScheduler : public Scheduler {
public:
    Id schedule(double seconds, bool repeats, std::function<void()> action) override
    {
        const Id id = ++lastId_;
        auto &timer = timers_[id];
        timer = std::make_unique<Timer>();
        timer->schedule(seconds, repeats, [this, id, repeats, action = std::move(action)] {
            if (!repeats)
                cancel(id);
            action();
        });
        return id;
    }

    void cancel(Id id) override
    {
        // Timer::invalidate defers the deletion of a running QTimer, so this is safe inside
        // the timer's own action.
        timers_.erase(id);
    }

    double now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

private:
    Id lastId_ = 0;
    std::map<Id, std::unique_ptr<Timer>> timers_;
};

} // namespace

Scheduler &Scheduler::mainLoop()
{
    static MainLoopScheduler scheduler;
    return scheduler;
}
