#pragma once

#include "files/TrimRange.h"
#include "platform/ui/ValueBubble.h"

#include <QPointer>
#include <QWidget>

class ZelTrimControl;

// What the trim control tells its owner. Every operation does nothing unless overridden.
class ZelTrimControlDelegate {
public:
    virtual ~ZelTrimControlDelegate() = default;
    // A drag began.
    virtual void trimControlWillChangeValue(ZelTrimControl *) {}
    // A drag ended: play from the start (playLeft), from near the end (playRight) or on.
    virtual void trimControlDidChangeValue(ZelTrimControl *, bool playLeft, bool playRight)
    {
        (void)playLeft;
        (void)playRight;
    }
    // The range moved; start and end in seconds.
    virtual void trimControlDidChangeLeftValue(ZelTrimControl *, float leftValue, float rightValue)
    {
        (void)leftValue;
        (void)rightValue;
    }
};

// A time bubble over the trim control, showing a handle's time while it is dragged.
class ZelTrimPopover : public ValueBubble {
    Q_OBJECT
public:
    using ValueBubble::ValueBubble;
    QString timeLabel() const { return text(); }
};

// A range slider over a recording's length: a start and an end handle with the chosen range
// highlighted between them, a handle for the playing position, and the range itself, which
// drags as a whole. Positions are kept in percent (TrimRange) and read and written in seconds.
// While a handle is dragged its time shows in a bubble above the control, which fades out in
// 0.3 s when the drag ends. Main thread only.
class ZelTrimControl : public QWidget {
    Q_OBJECT
public:
    enum class Part { Left, Middle, Current, Right };
    // The pan states a drag goes through.
    enum class PanState { Began = 1, Changed = 2, Ended = 3, Cancelled = 4 };

    explicit ZelTrimControl(QWidget *parent = nullptr);

    void setDelegate(ZelTrimControlDelegate *delegate, QObject *lifetime);

    const TrimRange &range() const { return range_; }
    double length() const { return range_.length(); }
    // Resets the range to the whole length and lays out at once.
    void setLength(double seconds);
    double leftValue() const { return range_.leftValue(); }
    double rightValue() const { return range_.rightValue(); }
    double value() const { return range_.currentValue(); }
    // Each moves by the range's rules and lays out at once.
    void setLeftValue(double seconds) { change(&TrimRange::setLeftValue, seconds); }
    void setRightValue(double seconds) { change(&TrimRange::setRightValue, seconds); }
    void setValue(double seconds) { change(&TrimRange::setCurrentValue, seconds); }
    void leftPlusSec(double seconds) { change(&TrimRange::leftPlusSec, seconds); }
    void rightMinusSec(double seconds) { change(&TrimRange::rightMinusSec, seconds); }
    void leftMinusSec(double seconds) { change(&TrimRange::leftMinusSec, seconds); }
    void rightPlusSec(double seconds) { change(&TrimRange::rightPlusSec, seconds); }

    // A drag of one part by a horizontal translation in the control's points, as the pans of
    // the handles report it (the mouse events on the handles come here).
    void pan(Part part, PanState state, double translation);

    QWidget *partView(Part part) const;
    ZelTrimPopover *bubble(Part part) const;
    // Places the handles, the range and the track for the positions and the width.
    void layoutParts();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void change(void (TrimRange::*operation)(double), double seconds);
    ZelTrimControlDelegate *delegate() const;
    void showBubble(Part part, double x, const QString &text);
    void hidePopover(Part part);
    void popoverFrame();
    void notifyDelegate();
    double handleX(double percent) const;

    TrimRange range_;
    QPointer<QObject> delegateLifetime_;
    ZelTrimControlDelegate *delegate_ = nullptr;
    QWidget *outerView_ = nullptr;
    QWidget *innerView_ = nullptr;
    QWidget *middleView_ = nullptr;
    QWidget *leftView_ = nullptr;
    QWidget *currentView_ = nullptr;
    QWidget *rightView_ = nullptr;
    QPointer<ZelTrimPopover> bubbles_[4];
    // The translation of the drag under way already applied, so each report adds what is new.
    double applied_ = 0;
};
