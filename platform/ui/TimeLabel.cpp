#include "platform/ui/TimeLabel.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Characters a font draws each on its own: no ligature or contextual form joins them.
bool drawsAlone(QChar character)
{
    const char16_t code = character.unicode();
    return code >= 0x20 && code < 0x7f && !character.isLetter();
}

// A line of text is placed in 1/64 of a pixel, cut toward zero, as Qt's layout places it; the
// glyphs' advances are in that unit already.
qreal onTextGrid(qreal value)
{
    return std::trunc(value * 64) / 64;
}

} // namespace

void TimeLabel::useFont(const QFont &font)
{
    if (rawFont_.isValid() && font == measuredFont_)
        return;
    measuredFont_ = font;
    rawFont_ = QRawFont::fromFont(font);
    const QFontMetricsF metrics(font);
    ascent_ = metrics.ascent();
    descent_ = metrics.descent();
    glyphs_.clear();
    advances_.clear();
    pairAdvances_.clear();
}

quint32 TimeLabel::glyph(QChar character)
{
    auto known = glyphs_.constFind(character);
    if (known != glyphs_.constEnd())
        return *known;
    const QList<quint32> indexes = rawFont_.glyphIndexesForString(QString(character));
    return *glyphs_.insert(character, indexes.size() == 1 ? indexes[0] : 0);
}

qreal TimeLabel::advance(QChar character)
{
    auto known = advances_.constFind(character);
    if (known != advances_.constEnd())
        return *known;
    return *advances_.insert(character, QFontMetricsF(measuredFont_).horizontalAdvance(QString(character)));
}

qreal TimeLabel::pairAdvance(QChar first, QChar second)
{
    const quint32 key = quint32(first.unicode()) << 16 | second.unicode();
    auto known = pairAdvances_.constFind(key);
    if (known != pairAdvances_.constEnd())
        return *known;
    // The step from the first glyph to the second as the shaper places the pair: the first's
    // advance with the pair's kerning. A pair that moves a glyph off its advance (a placement
    // adjustment) cannot be added up; it is marked with NaN and drawn as Label draws it.
    QTextLayout pair(QString(first) + second, measuredFont_);
    pair.beginLayout();
    pair.createLine();
    pair.endLayout();
    const QList<QGlyphRun> runs = pair.glyphRuns();
    qreal step = std::numeric_limits<qreal>::quiet_NaN();
    if (runs.size() == 1 && runs[0].positions().size() == 2) {
        const QList<QPointF> at = runs[0].positions();
        const qreal width = pair.lineAt(0).naturalTextWidth();
        if (at[0].x() == 0 && at[1].x() == width - advance(second))
            step = at[1].x();
    }
    return *pairAdvances_.insert(key, step);
}

TimeLabel::Layout TimeLabel::layOut(const QString &text)
{
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), drawsAlone))
        return {};
    useFont(font());
    if (!rawFont_.isValid())
        return {};
    Layout layout;
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint32 index = glyph(text[i]);
        if (index == 0)
            return {};
        const qreal step = i + 1 < text.size() ? pairAdvance(text[i], text[i + 1]) : advance(text[i]);
        if (std::isnan(step))
            return {};
        layout.glyphs.append(index);
        layout.positions.append(QPointF(x, 0));
        layout.advances.append(step);
        x += step;
    }
    const qreal width = x;
    if (width > this->width())
        return {};
    // Placed as QPainter::drawText places one line in the view's rectangle.
    const qreal height = ascent_ + descent_;
    const Qt::Alignment align = alignment();
    const qreal left = align & Qt::AlignRight ? this->width() - width
        : align & Qt::AlignHCenter           ? (this->width() - width) / 2
                                             : 0;
    const qreal top = align & Qt::AlignBottom ? this->height() - height
        : align & Qt::AlignVCenter            ? (this->height() - height) / 2
                                              : 0;
    layout.origin = QPointF(onTextGrid(left), onTextGrid(top) + ascent_);
    return layout;
}

QRect TimeLabel::glyphArea(const Layout &layout, qsizetype index) const
{
    const QRectF ink = rawFont_.boundingRect(layout.glyphs[index]).translated(layout.origin + layout.positions[index]);
    const QRectF cell(layout.origin.x() + layout.positions[index].x(), 0, layout.advances[index], height());
    // A pixel more each side for antialiasing.
    return (ink | cell).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void TimeLabel::textDidChange(const QString &previous)
{
    const Layout before = layOut(previous);
    const Layout after = layOut(text());
    if (before.empty() || after.empty() || before.origin != after.origin || before.glyphs.size() != after.glyphs.size()) {
        update();
        return;
    }
    QRect changed;
    for (qsizetype i = 0; i < after.glyphs.size(); ++i) {
        if (before.glyphs[i] != after.glyphs[i] || before.positions[i] != after.positions[i])
            changed |= glyphArea(before, i) | glyphArea(after, i);
    }
    update(changed);
}

void TimeLabel::paintEvent(QPaintEvent *event)
{
    const Layout layout = layOut(text());
    if (layout.empty()) {
        Label::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (backgroundColor().alpha() > 0)
        painter.fillRect(rect(), backgroundColor());
    painter.setPen(textColor());
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(layout.glyphs);
    run.setPositions(layout.positions);
    painter.drawGlyphRun(layout.origin, run);
}
