#include "platform/ui/BarGauge.h"

#include <QPainter>
#include <cmath>

BarGauge::BarGauge(QWidget *parent) : QWidget(parent) {}

void BarGauge::setValue(float value)
{
    if (value == value_)
        return;
    value_ = value;
    update();
}

void BarGauge::setNumberOfBars(int bars)
{
    bars_ = std::max(0, bars);
    update();
}

int BarGauge::litBars() const
{
    if (bars_ == 0 || maximum_ <= minimum_ || !std::isfinite(value_))
        return 0;
    const float fraction = std::clamp((value_ - minimum_) / (maximum_ - minimum_), 0.0f, 1.0f);
    return int(std::lround(fraction * float(bars_)));
}

QColor BarGauge::colorOfBar(int bar) const
{
    // The value at the bar's middle decides its colour.
    const float level = minimum_ + (maximum_ - minimum_) * (float(bar) + 0.5f) / float(bars_);
    if (level >= danger_)
        return QColor(255, 40, 40);
    if (level >= warning_)
        return QColor(255, 220, 0);
    return QColor(40, 220, 60);
}

void BarGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    if (bars_ == 0)
        return;
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double pitch = area.width() / bars_;
    const int lit = litBars();
    for (int bar = 0; bar < bars_; ++bar) {
        const int slot = reverse_ ? bars_ - 1 - bar : bar;
        const QRectF cell(area.left() + slot * pitch + 0.5, area.top(), std::max(1.0, pitch - 1), area.height());
        QColor color = colorOfBar(bar);
        if (bar >= lit) {
            if (!litEffect_)
                continue;
            color.setAlpha(50);
        }
        painter.fillRect(cell, color);
    }
    if (innerBorder_.alpha() > 0) {
        painter.setPen(innerBorder_);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1.5, -1.5));
    }
    if (outerBorder_.alpha() > 0) {
        painter.setPen(outerBorder_);
        painter.drawRect(QRectF(rect()).adjusted(0, 0, -0.5, -0.5));
    }
}
