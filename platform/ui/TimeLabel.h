#pragma once

#include "platform/ui/Label.h"

#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <vector>

// A one-line label for a text of digits and punctuation that changes many times a second (a
// running time). It draws what Label draws, pixel for pixel, but neither shapes nor lays out a new
// text: each character's glyph and advance, and the kerning of each pair of characters, are
// measured once per font and then added up, and a new text repaints only the characters that
// changed when the others keep their places. A text with any other character, or one too wide
// for the view, is drawn as Label draws it.
class TimeLabel : public Label {
    Q_OBJECT
public:
    using Label::Label;

protected:
    void paintEvent(QPaintEvent *event) override;
    void textDidChange(const QString &previous) override;

private:
    // Glyphs and their places, relative to the origin on the baseline; empty when the text is
    // not drawn from the cache.
    struct Layout {
        QPointF origin;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        QList<qreal> advances;
        bool empty() const { return glyphs.isEmpty(); }
    };
    Layout layOut(const QString &text);
    // Measures the font afresh when it changed.
    void useFont(const QFont &font);
    // The character's glyph in the font; 0 when the font has none.
    quint32 glyph(QChar character);
    qreal advance(QChar character);
    // The advance of the first of two characters next to each other; NaN when the shaper also
    // moves one of them off its place.
    qreal pairAdvance(QChar first, QChar second);
    // The view's area where the glyph at index may leave ink.
    QRect glyphArea(const Layout &layout, qsizetype index) const;

    QFont measuredFont_;
    QRawFont rawFont_;
    qreal ascent_ = 0;
    qreal descent_ = 0;
    QHash<QChar, quint32> glyphs_;
    QHash<QChar, qreal> advances_;
    QHash<quint32, qreal> pairAdvances_;
};
