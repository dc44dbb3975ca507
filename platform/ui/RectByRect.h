#pragma once

#include <QPainter>
#include <QRegion>

// Paints a region one rectangle at a time, the painter clipped to each. Qt's raster engine draws
// into a clip of several rectangles span by span and hands a hundred lines or more to its thread
// pool in slices, waking its threads at every repaint (the record screen's microphone and time
// together expose such a region of the background many times a second). Clipped to a single
// rectangle, a pixmap is copied or blended on the painting thread.
template <class Draw>
void paintRectByRect(QPainter &painter, const QRegion &region, Draw draw)
{
    for (const QRect &rect : region) {
        painter.setClipRect(rect);
        draw(rect);
    }
}
