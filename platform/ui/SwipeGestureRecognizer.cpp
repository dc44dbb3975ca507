/*
 * Filters its view's mouse events. A left press that reaches the view starts tracking and is
 * consumed, and the next release measures how far the pointer moved and calls the action if the
 * move qualifies. Because the recognizer's parent is the view, the recognizer is destroyed along
 * with it.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <QMouseEvent>
#include <cmath>

SwipeGestureRecognizer::SwipeGestureRecognizer(QWidget *view, Action action)
    : QObject(view), view_(view), action_(std::move(action))
{
    view->installEventFilter(this);
}

bool SwipeGestureRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != view_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Reached only when no subview took the press; taking it here makes the view receive
        // the rest of the gesture.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        pressPoint_ = mouse->position();
        tracking_ = true;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // std::exchange tests and clears the flag in one step, so each press leads to at most one
        // check.
        if (!std::exchange(tracking_, false))
            return false;
        const QPointF moved = static_cast<QMouseEvent *>(event)->position() - pressPoint_;
        // The move to the left must be at least minimumDistance and larger than the vertical move.
        // A move of (-60, 40) fires the action; (-60, 70) and (-40, 0) do not.
        if (-moved.x() >= minimumDistance && std::abs(moved.y()) < -moved.x())
            action_(pressPoint_);
        return true;
    }
    default:
        return false;
    }
}
