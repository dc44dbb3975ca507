/*
 * Each schedule call makes one owned QTimer; rescheduling, invalidating or destroying the Timer
 * stops it and leaves its deletion to the event loop, while after() hands the delay to Qt, tied
 * only to its context object.
 */
#include "platform/core/Timer.h"

#include <cmath>

namespace {
int milliseconds(double seconds)
{
    // Zero and negative delays become 0 ms and the rest round to the nearest millisecond: 0.0004 s
    // gives 0, 0.0015 s gives 2.
    return seconds <= 0 ? 0 : int(std::lround(seconds * 1000.0));
}
} // namespace

Timer::~Timer()
{
    invalidate();
}

void Timer::schedule(double seconds, bool repeats, std::function<void()> action)
{
    invalidate();
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(!repeats);
    timer_->setTimerType(Qt::PreciseTimer);
    QTimer *timer = timer_.get();
    // The QTimer is its own connection context, so deleting it also drops the action.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeats, action = std::move(action)] {
        if (!repeats)
            timer->stop();
        action();
    });
    timer->start(milliseconds(seconds));
}

void Timer::invalidate()
{
    if (timer_) {
        timer_->stop();
        // The action may be running right now (a timer invalidated from its own action).
        timer_.release()->deleteLater();
    }
}

bool Timer::isValid() const
{
    return timer_ && timer_->isActive();
}

void Timer::after(double seconds, QObject *context, std::function<void()> action)
{
    QTimer::singleShot(milliseconds(seconds), Qt::PreciseTimer, context, std::move(action));
}
