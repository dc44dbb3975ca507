#pragma once

#include "platform/ui/TransientView.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>

// A popover: a content view in a box of the dark tint with an arrow pointing down at an anchor
// rectangle, laid over a host view. A tap outside the box dismisses it with animation.
// dismissPopoverAnimated(true) fades it out over 0.2 s and only then reports didDismiss(0);
// without animation it reports from the event loop at once. The content view is handed back
// (taken out of the popover, hidden) before the report, so its owner keeps it or drops it; the
// popover deletes itself after reporting (TransientView). Escape dismisses it as a tap outside
// does; Return runs its default action, when it has one (a panel's OK). Main thread.
class Popover : public TransientView {
    Q_OBJECT
public:
    explicit Popover(QWidget *content);

    QWidget *contentView() const { return content_; }
    void setPopoverContentSize(QSize size) { contentSize_ = size; }
    // Shows the popover over host with its arrow at the top centre of anchor (host coordinates).
    void presentFromRect(QRect anchor, QWidget *host);
    void dismissPopoverAnimated(bool animated);
    void setDefaultAction(std::function<void()> action) { defaultAction_ = std::move(action); }
    // Where the box stands, in host coordinates.
    QRect boxRect() const { return box_; }

    static constexpr double fadeDuration = 0.2;
    static constexpr int arrowHeight = 12;

protected:
    void layOut() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void returnPressed() override;
    void escapePressed() override;

private:
    void finish();

    QPointer<QWidget> content_;
    QSize contentSize_{320, 320};
    QRect anchor_;
    QRect box_;
    double opacity_ = 1.0;
    bool fading_ = false;
    std::function<void()> defaultAction_;
};
