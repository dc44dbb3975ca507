/*
 * Paints a rounded outline that a divider splits into a minus half and a plus half. A release
 * inside the widget becomes one step down or up, depending on which half it lands in. Every value
 * goes through setValue's clamp, and the bound setters clamp the current value again. Taps go
 * through change, which emits valueChanged only when the clamped value differs from the old one,
 * so a tap at a bound emits nothing.
 */
#include "platform/ui/Stepper.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

Stepper::Stepper(QWidget *parent) : QWidget(parent)
{
    resize(defaultWidth, defaultHeight);
}

void Stepper::setValue(double value)
{
    // Using the larger bound as the upper limit keeps std::clamp valid when the maximum is set
    // below the minimum.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    update();
}

void Stepper::setMinimumValue(double minimum)
{
    minimum_ = minimum;
    setValue(value_);
}

void Stepper::setMaximumValue(double maximum)
{
    maximum_ = maximum;
    setValue(value_);
}

void Stepper::setTintColor(const QColor &tint)
{
    tint_ = tint;
    tintColorDidChange();
    update();
}

void Stepper::decrement()
{
    change(value_ - step_);
}

void Stepper::increment()
{
    change(value_ + step_);
}

void Stepper::change(double to)
{
    const double before = value_;
    setValue(to);
    // With a value of 99, a maximum of 100 and a step of 5, the value becomes 100 and is reported.
    // A second tap leaves it at 100 and emits nothing.
    if (value_ != before)
        emit valueChanged(value_);
}

void Stepper::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release inside the widget counts, so dragging off the stepper before letting go
    // cancels the tap.
    if (!rect().contains(event->position().toPoint()))
        return;
    // The two halves meet at the exact centre of the widget.
    if (event->position().x() < width() / 2.0)
        decrement();
    else
        increment();
}

QPixmap Stepper::dividerImage() const
{
    // The default divider is one pixel wide and as high as the widget.
    QPixmap line(1, height());
    line.fill(tint_);
    return line;
}

void Stepper::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(tint_, 1));
    painter.drawRoundedRect(frame, 4, 4);
    const QPixmap divider = dividerImage();
    // Using the device-independent size places a subclass's high-density divider by its size in
    // points.
    const QSizeF size = divider.deviceIndependentSize();
    const QRectF middle((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(), size.height());
    painter.drawPixmap(middle.topLeft(), divider);
    // The symbols, dimmed on a half that cannot move the value further.
    const double arm = 6;
    // Each symbol is centred in the space on its side of the divider. At the default width of 94
    // with a divider 1 wide, the minus sits at x 23.25 and the plus at x 70.75.
    const QPointF minus(middle.left() / 2, height() / 2.0);
    const QPointF plus((middle.right() + width()) / 2, height() / 2.0);
    QColor dim = tint_;
    dim.setAlphaF(0.3);
    painter.setPen(QPen(value_ > minimum_ ? tint_ : dim, 1.5));
    painter.drawLine(minus - QPointF(arm, 0), minus + QPointF(arm, 0));
    painter.setPen(QPen(value_ < maximum_ ? tint_ : dim, 1.5));
    painter.drawLine(plus - QPointF(arm, 0), plus + QPointF(arm, 0));
    painter.drawLine(plus - QPointF(0, arm), plus + QPointF(0, arm));
}
