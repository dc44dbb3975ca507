#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

// While raised, one view of a window (with what lies inside it) is all that takes input: every
// other view along the way up to the window is disabled, so no tap, keyboard focus, Tab or
// shortcut reaches it, and those stacked above the kept view's line are hidden as well, so
// nothing shows over it. Views added there while the barrier is up get the same treatment.
// lower() gives back exactly what was taken. A shortcut owned by the window itself is not
// reached by this. Main thread.
class InputBarrier : public QObject {
    Q_OBJECT
public:
    ~InputBarrier() override;

    void raise(QWidget *keep);
    void lower();
    bool isRaised() const { return !keep_.isNull(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The kept view and its ancestors below the window, innermost first.
    std::vector<QWidget *> line() const;
    bool isOnLine(const QWidget *widget) const;
    void shut(QWidget *widget, bool hide);

    QPointer<QWidget> keep_;
    std::vector<QPointer<QWidget>> watched_;
    std::vector<QPointer<QWidget>> disabled_;
    std::vector<QPointer<QWidget>> hidden_;
};
