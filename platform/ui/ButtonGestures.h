#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <functional>

class QAbstractButton;

// A long press and one-finger swipes to the left or right on a button, made with the mouse or a
// touch screen's single touch. The long press begins once the press has been held for
// pressSeconds, changes each time the pointer then moves by moveDistance, and ends on release;
// a swipe is a press moved at least swipeDistance mostly sideways and released before the long
// press began. A press that became either gesture does not also tap the button. Main thread.
class ButtonGestures : public QObject {
    Q_OBJECT
public:
    enum class State { Began, Changed, Ended };
    using LongPress = std::function<void(State state)>;
    // right is true for a swipe to the right.
    using Swipe = std::function<void(bool right)>;

    ButtonGestures(QAbstractButton *button, LongPress longPress, Swipe swipe);

    static constexpr double moveDistance = 10;
    static constexpr double swipeDistance = 30;
    // How long a press is held before it becomes a long press (tests may shorten it).
    static void setPressSeconds(double seconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool released(QPointF point);

    QPointer<QAbstractButton> button_;
    LongPress longPress_;
    Swipe swipe_;
    QTimer pressTimer_;
    QPointF pressPoint_;
    QPointF lastPoint_;
    bool tracking_ = false;
    bool longPressing_ = false;
};
