#pragma once

#include <QObject>
#include <functional>

// Time-based view animations (alpha changes, sheets sliding in, animated page moves). Every
// duration goes through this class, so tests can switch animations to zero time: an animation
// of zero time still runs its step once at its middle before its end, so observers of the
// intermediate states see one.
class Animation {
public:
    // Scales every duration; 0 makes animations instant (tests), 1 is normal speed.
    static void setDurationScale(double scale);
    static double durationScale();
    static int milliseconds(double seconds);

    // Calls step with the progress from 0 to 1 (eased in and out) over the duration, then done.
    // Both are dropped when context is destroyed first. Returns at once.
    static void run(QObject *context, double seconds, std::function<void(double)> step,
                    std::function<void()> done = {});
};
