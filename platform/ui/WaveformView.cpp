/*
 * Reduces incoming sample blocks to peaks for a scrolling history, or keeps the last block whole,
 * and paints either as a line or as a filled shape about the vertical middle. The setters only
 * store a value and request a repaint. updateBuffer() feeds both data sets at once, points() maps
 * whichever one the plot type selects to unit coordinates, and paintEvent() scales those to the
 * widget.
 */
#include "platform/ui/WaveformView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

WaveformView::WaveformView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void WaveformView::setBackgroundColor(const QColor &color)
{
    background_ = color;
    update();
}

void WaveformView::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void WaveformView::setPlotType(PlotType type)
{
    type_ = type;
    update();
}

void WaveformView::setShouldFill(bool fill)
{
    fill_ = fill;
    update();
}

void WaveformView::setShouldMirror(bool mirror)
{
    mirror_ = mirror;
    update();
}

void WaveformView::setGain(float gain)
{
    gain_ = gain;
    update();
}

void WaveformView::setRollingHistoryLength(int blocks)
{
    // A length below 1 becomes 1, and peaks beyond the new length are dropped oldest first.
    historyLength_ = std::max(1, blocks);
    while (int(peaks_.size()) > historyLength_)
        peaks_.pop_front();
    update();
}

void WaveformView::updateBuffer(const float *samples, int count)
{
    float peak = 0;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    // The gain is applied here, so a later gain change does not rescale stored peaks, while buffer
    // samples take the current gain at paint time.
    peaks_.push_back(std::min(1.0f, peak * gain_));
    if (int(peaks_.size()) > historyLength_)
        peaks_.pop_front();
    block_.assign(samples, samples + std::max(0, count));
    update();
}

void WaveformView::clear()
{
    peaks_.clear();
    block_.clear();
    update();
}

std::vector<QPointF> WaveformView::points() const
{
    std::vector<QPointF> points;
    if (type_ == PlotType::Rolling) {
        // The newest peak sits at the right edge; a ring not yet full starts further right.
        const double step = historyLength_ > 1 ? 1.0 / (historyLength_ - 1) : 1.0;
        // Example: a history of 5 gives a step of 0.25; with 3 peaks, first is 0.5, so x runs 0.5,
        // 0.75, 1.0.
        const double first = 1.0 - step * double(peaks_.size() - 1);
        for (size_t i = 0; i < peaks_.size(); ++i)
            points.emplace_back(first + step * double(i), peaks_[i]);
        return points;
    }
    const double step = block_.size() > 1 ? 1.0 / double(block_.size() - 1) : 1.0;
    for (size_t i = 0; i < block_.size(); ++i)
        points.emplace_back(step * double(i), std::clamp(block_[i] * gain_, -1.0f, 1.0f));
    return points;
}

void WaveformView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    const std::vector<QPointF> plot = points();
    if (plot.empty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = this->width();
    const double middle = height() / 2.0;
    const double scale = middle;
    // Maps y of 1 to the top and -1 to the bottom; with a height of 100, middle is 50 and y of 0.5
    // lands at 25.
    auto at = [&](const QPointF &p, double sign) { return QPointF(p.x() * width, middle - sign * p.y() * scale); };

    QPainterPath upper(at(plot.front(), 1));
    for (const QPointF &p : plot)
        upper.lineTo(at(p, 1));
    QPainterPath shape = upper;
    if (mirror_) {
        // Mirroring walks back through the points with y negated, so the outline returns below the
        // middle line.
        for (auto it = plot.rbegin(); it != plot.rend(); ++it)
            shape.lineTo(at(*it, -1));
    } else if (fill_) {
        shape.lineTo(plot.back().x() * width, middle);
        shape.lineTo(plot.front().x() * width, middle);
    }
    if (fill_) {
        shape.closeSubpath();
        painter.fillPath(shape, color_);
        // A silent stretch still shows as the middle line.
        painter.setPen(QPen(color_, 1));
        painter.drawLine(QPointF(plot.front().x() * width, middle), QPointF(plot.back().x() * width, middle));
    } else {
        painter.setPen(QPen(color_, 1));
        painter.drawPath(shape);
    }
}
