/*
 * Draws one text in its own font, colour and alignment, with an optional background and optional
 * word wrap. Each setter stores its value and schedules a repaint; setText does this through the
 * virtual textDidChange. paintEvent and heightForWidth both take their font from fittedFont(), so
 * measuring and drawing agree. fittedFont() shrinks the font through the static fitted() only when
 * shrinking is on and wrapping is off.
 */
#include "platform/ui/Label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <utility>

Label::Label(QWidget *parent) : QWidget(parent), font_(QWidget::font()) {}

void Label::setText(const QString &text)
{
    // An equal text returns early, so textDidChange only ever sees real changes.
    if (text == text_)
        return;
    // std::exchange stores the new text and returns the old one, which textDidChange receives.
    const QString previous = std::exchange(text_, text);
    textDidChange(previous);
}

void Label::textDidChange(const QString &)
{
    update();
}

void Label::setTextColor(const QColor &color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void Label::setFont(const QFont &font)
{
    font_ = font;
    update();
}

void Label::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    shrinks_ = adjusts;
    update();
}

void Label::setBackgroundColor(const QColor &color)
{
    background_ = color;
    update();
}

void Label::setWordWrap(bool wraps)
{
    wraps_ = wraps;
    update();
}

double Label::heightForWidth(double width) const
{
    const int flags = wraps_ ? Qt::TextWordWrap : Qt::TextSingleLine;
    // The 1e6-high rectangle leaves the height open, so only the width limits where lines break.
    return QFontMetricsF(fittedFont()).boundingRect(QRectF(0, 0, width, 1e6), flags, text_).height();
}

QFont Label::fittedFont() const
{
    // Wrapped text is never shrunk; it takes more height instead. The fit is made against the
    // widget's current width.
    return shrinks_ && !wraps_ ? fitted(font_, text_, width(), minimumScaleFactor) : font_;
}

QFont Label::fitted(const QFont &font, const QString &text, double width, double minimumScale)
{
    // Screens give sizes in points, which are pixels here (setPixelSize); point sizes work too.
    const bool pixels = font.pixelSize() > 0;
    const double size = pixels ? font.pixelSize() : font.pointSizeF();
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    // The font comes back unchanged when the text already fits, when it is empty (zero advance),
    // or when the font has no usable size.
    if (natural <= width || natural <= 0 || size <= 0)
        return font;
    const double smallest = std::max(1.0, size * minimumScale);
    QFont smaller = font;
    auto setSize = [&](double value) {
        if (pixels)
            smaller.setPixelSize(std::max(1, int(value)));
        else
            smaller.setPointSizeF(value);
    };
    // The first guess scales the size by the width ratio. For example, a 20 px font with a natural
    // width of 300 in a width of 200 gives 13.3, set as 13 px; the floor here is 20 × 0.25 = 5.
    double current = std::max(smallest, size * width / natural);
    setSize(current);
    // Glyph widths do not scale exactly with the size: step down until the text fits.
    while (current > smallest && QFontMetricsF(smaller).horizontalAdvance(text) > width) {
        // The loop steps down by 1 px or 0.5 pt and stops at the floor, so the result can still be
        // wider than width.
        current = std::max(smallest, current - (pixels ? 1.0 : 0.5));
        setSize(current);
    }
    return smaller;
}

void Label::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A fully transparent background, which is the default, skips the fill.
    if (background_.alpha() > 0)
        painter.fillRect(rect(), background_);
    painter.setPen(color_);
    painter.setFont(fittedFont());
    painter.drawText(rect(), int(alignment_) | (wraps_ ? Qt::TextWordWrap : Qt::TextSingleLine), text_);
}
