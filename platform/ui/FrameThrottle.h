#pragma once

#include "platform/core/Scheduler.h"

#include <functional>

// Paces changes to the screen to the display's refresh: request() says that something to show
// has changed. The frame action runs at once when the last frame is at least one refresh
// interval old; otherwise the change waits, for the next request that comes after the interval
// (a screen fed by a steady tick, such as the level meters, needs no timer of its own), or at
// the latest for a catch-up timer two intervals after the last frame, when the requests stop.
// Main thread only.
class FrameThrottle {
public:
    explicit FrameThrottle(std::function<void()> frame, double interval = 1.0 / 60,
                           Scheduler &scheduler = Scheduler::mainLoop());
    ~FrameThrottle();
    FrameThrottle(const FrameThrottle &) = delete;
    FrameThrottle &operator=(const FrameThrottle &) = delete;

    void request();
    // Runs a frame still waiting now (the changes stop and the last one must show at once).
    void flush();
    // Drops a change still waiting (what it would show was replaced by other means).
    void cancel();
    double interval() const { return interval_; }

private:
    void runFrame();

    std::function<void()> frame_;
    double interval_;
    Scheduler &scheduler_;
    Scheduler::Id catchUp_ = 0;
    bool pending_ = false;
    bool framed_ = false;
    double lastFrame_ = 0;
};
