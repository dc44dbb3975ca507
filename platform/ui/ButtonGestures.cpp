/*
 * Watches a button's mouse events through an event filter to recognise a long press and sideways
 * swipes. A press starts a single-shot timer whose timeout begins the long press; moves then
 * report Changed and the release ends it, or, if the timer never fired, is checked for a swipe. A
 * release that completed a gesture is swallowed.
 */
#include "platform/ui/ButtonGestures.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <cmath>

namespace {
// Shared by every instance; a change applies to presses that start afterwards.
double pressSeconds = 0.5;
}

void ButtonGestures::setPressSeconds(double seconds)
{
    pressSeconds = seconds;
}

ButtonGestures::ButtonGestures(QAbstractButton *button, LongPress longPress, Swipe swipe)
    : QObject(button), button_(button), longPress_(std::move(longPress)), swipe_(std::move(swipe))
{
    pressTimer_.setSingleShot(true);
    connect(&pressTimer_, &QTimer::timeout, this, [this] {
        longPressing_ = true;
        // Moves are measured from the press point, so the first Changed needs 10 points of travel
        // from there.
        lastPoint_ = pressPoint_;
        longPress_(State::Began);
    });
    button->installEventFilter(this);
}

bool ButtonGestures::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        tracking_ = true;
        longPressing_ = false;
        pressPoint_ = mouse->position();
        pressTimer_.start(int(pressSeconds * 1000));
        break;
    }
    case QEvent::MouseMove: {
        if (!longPressing_)
            break;
        const QPointF point = static_cast<QMouseEvent *>(event)->position();
        if (std::hypot(point.x() - lastPoint_.x(), point.y() - lastPoint_.y()) >= moveDistance) {
            lastPoint_ = point;
            longPress_(State::Changed);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (tracking_ && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            return released(static_cast<QMouseEvent *>(event)->position());
        break;
    default:
        break;
    }
    return false;
}

// Ends the press; answers true when it was a gesture, so the release does not tap the button.
bool ButtonGestures::released(QPointF point)
{
    tracking_ = false;
    pressTimer_.stop();
    bool gesture = false;
    if (longPressing_) {
        longPressing_ = false;
        longPress_(State::Ended);
        gesture = true;
    } else {
        const double dx = point.x() - pressPoint_.x(), dy = point.y() - pressPoint_.y();
        // Mostly sideways means more than twice the vertical travel: dx 40, dy 15 is a swipe
        // right; dx 40, dy 25 is not.
        if (std::fabs(dx) >= swipeDistance && std::fabs(dx) > 2 * std::fabs(dy)) {
            swipe_(dx > 0);
            gesture = true;
        }
    }
    if (gesture && button_)
        button_->setDown(false);
    return gesture;
}
