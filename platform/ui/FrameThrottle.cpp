/*
 * Rate-limits the frame action through the scheduler with at most one catch-up timer; runFrame()
 * cancels it and clears the pending flag before each frame.
 */
#include "platform/ui/FrameThrottle.h"

#include <utility>

FrameThrottle::FrameThrottle(std::function<void()> frame, double interval, Scheduler &scheduler)
    : frame_(std::move(frame)), interval_(interval), scheduler_(scheduler)
{
}

FrameThrottle::~FrameThrottle()
{
    scheduler_.cancel(catchUp_);
}

void FrameThrottle::request()
{
    // A little tolerance, so that a tick due exactly one interval later is not put off.
    constexpr double epsilon = 1e-6;
    const double since = scheduler_.now() - lastFrame_;
    if (!framed_ || since >= interval_ - epsilon) {
        runFrame();
        return;
    }
    pending_ = true;
    if (!catchUp_)
        catchUp_ = scheduler_.schedule(2 * interval_ - since, false, [this] {
            catchUp_ = 0;
            if (pending_)
                runFrame();
        });
}

void FrameThrottle::flush()
{
    if (pending_)
        runFrame();
}

void FrameThrottle::cancel()
{
    pending_ = false;
    scheduler_.cancel(std::exchange(catchUp_, 0));
}

void FrameThrottle::runFrame()
{
    cancel();
    framed_ = true;
    lastFrame_ = scheduler_.now();
    frame_();
}
