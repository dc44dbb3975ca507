/*
 * Keeps one process-wide duration scale in an atomic, converts seconds into scaled milliseconds,
 * and runs each animation as a QVariantAnimation that is a child of its context and deletes itself
 * when it stops.
 */
#include "platform/ui/Animation.h"

#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>
#include <atomic>
#include <cmath>

namespace {
std::atomic<double> scale{1.0};
}

void Animation::setDurationScale(double value)
{
    // Negative scales are stored as 0.
    scale = value < 0 ? 0 : value;
}

double Animation::durationScale()
{
    return scale;
}

int Animation::milliseconds(double seconds)
{
    // Example: 0.3 s at scale 1 is 300 ms and at 0.5 is 150 ms; a result of 0 sends run() down its
    // instant path.
    return seconds <= 0 ? 0 : int(std::lround(seconds * 1000.0 * scale));
}

void Animation::run(QObject *context, double seconds, std::function<void(double)> step,
                    std::function<void()> done)
{
    const int duration = milliseconds(seconds);
    if (duration == 0) {
        // On the instant path the steps and done run synchronously, before run() returns.
        step(0.5);
        step(1.0);
        if (done)
            done();
        return;
    }
    auto *animation = new QVariantAnimation(context);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Both callbacks use the animation as their context, and the animation is a child of context,
    // so destroying context deletes the animation and drops both callbacks.
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [step](const QVariant &value) { step(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, animation, [done = std::move(done)] {
        if (done)
            done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
