/*
 * Draws a level meter from two full-size pixmaps, one with every bar lit and one with every bar
 * unlit, and builds each paint from a left slice of one and a right slice of the other. split()
 * turns a lit-bar count into the x where the slices meet, using cell()'s pixel-aligned bar
 * geometry, so setValue() repaints only the strip between the old and new split. Each setting
 * change goes through redraw(), which drops both pixmaps; renderImages() rebuilds them on the next
 * paint.
 */
#include "platform/ui/BarGauge.h"

#include "platform/ui/RectByRect.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

BarGauge::BarGauge(QWidget *parent) : QWidget(parent)
{
    // The default background decides opaque painting from the start; setBackgroundColor() keeps
    // the attribute in step later.
    setAttribute(Qt::WA_OpaquePaintEvent, background_.alpha() == 255);
}

void BarGauge::setValue(float value)
{
    if (value == value_)
        return;
    // Comparing split positions rather than values means a change within one bar repaints nothing.
    // Example: 10 bars, width 102, value 0.34 then 0.55 lights 3 then 6 bars, splits 31 and 61, so
    // only x 31 to 61 is repainted.
    const int before = split(litBars());
    value_ = value;
    const int after = split(litBars());
    if (before != after)
        update(std::min(before, after), 0, std::abs(after - before), height());
}

void BarGauge::setBackgroundColor(const QColor &color)
{
    // An opaque gauge covers what lies behind it, which then need not be painted.
    setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
    change(background_, color);
}

void BarGauge::redraw()
{
    // Null pixmaps make renderImages() rebuild both on the next paint.
    litImage_ = {};
    unlitImage_ = {};
    update();
}

void BarGauge::resizeEvent(QResizeEvent *)
{
    redraw();
}

int BarGauge::litBars(float value) const
{
    // No bars, an empty or inverted range, or a NaN or infinite value lights nothing.
    if (bars_ == 0 || maximum_ <= minimum_ || !std::isfinite(value))
        return 0;
    const float fraction = std::clamp((value - minimum_) / (maximum_ - minimum_), 0.0f, 1.0f);
    // lround rounds halves away from zero: with 10 bars, 0.34 gives 3.4 and 3 bars, 0.55 gives 5.5
    // and 6 bars.
    return int(std::lround(fraction * float(bars_)));
}

QColor BarGauge::colorOfBar(int bar) const
{
    // The value at the bar's middle decides its colour.
    const float level = minimum_ + (maximum_ - minimum_) * (float(bar) + 0.5f) / float(bars_);
    // With the defaults (0 to 1, 10 bars) bar 6 sits at 0.65 and is yellow, bar 8 at 0.85 and is
    // red.
    if (level >= danger_)
        return QColor(255, 40, 40);
    if (level >= warning_)
        return QColor(255, 220, 0);
    return QColor(40, 220, 60);
}

QRect BarGauge::cell(int slot) const
{
    // Bars one point apart inside a one-point margin, on whole pixels so that parts of the two
    // images meet between bars.
    const double pitch = (width() - 2.0) / bars_;
    const int left = 1 + int(std::lround(slot * pitch));
    const int right = 1 + int(std::lround((slot + 1) * pitch)) - 1;
    return QRect(left, 1, std::max(1, right - left), height() - 2);
}

int BarGauge::split(int lit) const
{
    // Reversed, the lit bars fill the last slots, so the split is the left edge of the first lit
    // slot; with nothing lit the left slice spans the whole width.
    if (reverse_)
        return lit == 0 ? width() : cell(bars_ - lit).left();
    // Lit bars run from slot 0, so the split is the left edge of the first unlit slot, or the full
    // width when all are lit.
    return lit == bars_ ? width() : cell(lit).left();
}

QPixmap BarGauge::render(bool lit) const
{
    const double ratio = devicePixelRatioF();
    QPixmap image(size() * ratio);
    image.setDevicePixelRatio(ratio);
    // Clearing to transparent first lets a translucent background show what lies behind the gauge.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(rect(), background_);
    for (int bar = 0; bar < bars_; ++bar) {
        QColor color = colorOfBar(bar);
        // The unlit image draws the bars at alpha 50 with the lit effect, or leaves them out so
        // only the background shows.
        if (!lit) {
            if (!litEffect_)
                continue;
            color.setAlpha(50);
        }
        // Reversed, bar 0, the lowest level, lands in the rightmost slot.
        painter.fillRect(cell(reverse_ ? bars_ - 1 - bar : bar), color);
    }
    // Borders go on last so they lie over the bars; the inner one sits one pixel inside the outer.
    if (innerBorder_.alpha() > 0) {
        painter.setPen(innerBorder_);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1.5, -1.5));
    }
    if (outerBorder_.alpha() > 0) {
        painter.setPen(outerBorder_);
        painter.drawRect(QRectF(rect()).adjusted(0, 0, -0.5, -0.5));
    }
    return image;
}

void BarGauge::renderImages()
{
    // A changed device pixel ratio, as on a move to another screen, also forces a rebuild.
    if (litImage_.isNull() || litImage_.devicePixelRatio() != devicePixelRatioF()) {
        litImage_ = render(true);
        unlitImage_ = render(false);
    }
}

void BarGauge::paintEvent(QPaintEvent *event)
{
    if (width() <= 0 || height() <= 0)
        return;
    renderImages();
    QPainter painter(this);
    const int at = split(litBars());
    const QRect left(0, 0, at, height());
    const QRect right(at, 0, width() - at, height());
    const QPixmap &leftImage = reverse_ ? unlitImage_ : litImage_;
    const QPixmap &rightImage = reverse_ ? litImage_ : unlitImage_;
    const double ratio = litImage_.devicePixelRatio();
    // Each exposed rectangle takes from each slice only the part it covers, mapped to source
    // pixels by the ratio.
    paintRectByRect(painter, event->region(), [&](const QRect &exposed) {
        for (const auto &[part, image] : {std::pair{left, &leftImage}, std::pair{right, &rightImage}}) {
            const QRect area = part & exposed;
            if (!area.isEmpty())
                painter.drawPixmap(area, *image, QRectF(QRectF(area).topLeft() * ratio, QSizeF(area.size()) * ratio));
        }
    });
}
