#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

// A one-finger swipe to the left over a view, made with the mouse or a touch screen's single
// touch: a press, a move of at least minimumDistance mostly to the left, a release. The action
// gets the press point in the view's coordinates, once the gesture has ended. Presses that a
// subview takes for itself (buttons) never start a swipe. Main thread.
class SwipeGestureRecognizer : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QPointF location)>;

    SwipeGestureRecognizer(QWidget *view, Action action);

    static constexpr double minimumDistance = 50;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> view_;
    Action action_;
    QPointF pressPoint_;
    bool tracking_ = false;
};
