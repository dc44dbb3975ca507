/*
 * Draws a track and a round thumb for a value kept between the bounds, and maps left-button
 * presses and drags to values. Presses and moves go through valueAt and then setValue, which
 * clamps, repaints and moves the bubble before valueChanged is emitted. The bound setters only
 * clamp and repaint. The text bubble is a child of the window, created on its first show and
 * deleted on hide, so isPopUpShown simply tests whether a bubble exists.
 */
#include "platform/ui/Slider.h"

#include "platform/ui/ValueBubble.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr double thumbRadius = 9;
constexpr double bubbleWidth = 64;
constexpr double bubbleHeight = 28;

} // namespace

Slider::Slider(QWidget *parent) : QWidget(parent) {}

void Slider::setMinimum(double minimum)
{
    minimum_ = minimum;
    // Only lifts a value that is too low; the maximum is not looked at here.
    value_ = std::max(value_, minimum_);
    update();
}

void Slider::setMaximum(double maximum)
{
    maximum_ = maximum;
    // The cap is the larger of the two bounds, so with a maximum of 0 and a minimum of 5 the cap
    // is 5.
    value_ = std::min(value_, std::max(maximum_, minimum_));
    update();
}

void Slider::setValue(double value)
{
    // std::clamp needs a low bound that is not above the high one. Using the larger bound as the
    // high one keeps that true when the maximum is below the minimum.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    update();
    placeBubble();
}

QPointF Slider::thumbCenter() const
{
    const double span = maximum_ - minimum_;
    // An empty or inverted range puts the thumb at the left end.
    const double fraction = span > 0 ? (value_ - minimum_) / span : 0;
    // The centre runs from thumbRadius to the width less thumbRadius. On a slider 218 wide with a
    // range of 0 to 1 and a value of 0.5, x is 9 + 0.5 × 200 = 109.
    return {thumbRadius + fraction * (width() - 2 * thumbRadius), height() / 2.0};
}

double Slider::valueAt(double x) const
{
    // The track length is at least 1, so a slider narrower than its thumb never divides by zero or
    // by a negative number.
    const double track = std::max(1.0, width() - 2 * thumbRadius);
    // Points beyond either end of the track clamp to that end.
    const double fraction = std::clamp((x - thumbRadius) / track, 0.0, 1.0);
    return minimum_ + fraction * std::max(0.0, maximum_ - minimum_);
}

void Slider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF thumb = thumbCenter();
    const double y = height() / 2.0;
    painter.setPen(QPen(QColor(0, 200, 240), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(thumbRadius, y), QPointF(thumb.x(), y));
    painter.setPen(QPen(QColor(110, 110, 110), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(thumb.x(), y), QPointF(width() - thumbRadius, y));
    painter.setPen(QPen(QColor(0, 0, 0, 60), 0.5));
    painter.setBrush(isEnabled() ? Qt::white : QColor(180, 180, 180));
    painter.drawEllipse(thumb, thumbRadius, thumbRadius);
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    tracking_ = true;
    emit touchDown();
    // The press alone moves the thumb to the pressed point and reports that value.
    setValue(valueAt(event->position().x()));
    emit valueChanged(value_);
}

void Slider::mouseMoveEvent(QMouseEvent *event)
{
    // A move counts only after a left press on the slider. While the button is held, Qt keeps
    // sending moves to the slider even outside its bounds.
    if (!tracking_)
        return;
    setValue(valueAt(event->position().x()));
    emit valueChanged(value_);
}

void Slider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!tracking_ || event->button() != Qt::LeftButton)
        return;
    tracking_ = false;
    emit touchUp();
}

void Slider::showPopUpView(const QString &text, bool)
{
    // The bubble's parent is the top-level window rather than the slider, so the bubble can extend
    // past the slider's bounds.
    if (!bubble_)
        bubble_ = new ValueBubble(window());
    bubble_->setText(text);
    placeBubble();
    bubble_->show();
    bubble_->raise();
}

void Slider::setPopUpText(const QString &text)
{
    if (bubble_)
        bubble_->setText(text);
}

void Slider::hidePopUpView(bool)
{
    // deleteLater waits to delete the bubble, but the pointer is cleared at once, so the other
    // bubble methods treat it as gone straight away.
    if (bubble_)
        bubble_->deleteLater();
    bubble_ = nullptr;
}

bool Slider::isPopUpShown() const
{
    return bubble_ != nullptr;
}

QString Slider::popUpText() const
{
    return bubble_ ? bubble_->text() : QString();
}

void Slider::placeBubble()
{
    if (!bubble_)
        return;
    // The thumb's centre is turned into window coordinates, which the bubble (a child of the
    // window) uses.
    const QPointF thumb = mapTo(window(), thumbCenter().toPoint());
    // The bubble is centred over the thumb, with its bottom 4 points above the top of the thumb.
    bubble_->setGeometry(QRectF(thumb.x() - bubbleWidth / 2, thumb.y() - thumbRadius - bubbleHeight - 4, bubbleWidth,
                                bubbleHeight)
                             .toRect());
}
