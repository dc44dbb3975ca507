/*
 * An application-wide event filter that tallies paint events per widget and sums each painted
 * region, moved into window coordinates. The queries read those tallies, and clear() starts them
 * over.
 */
#include "tests/support/PaintLog.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QWidget>
#include <algorithm>

PaintLog::PaintLog()
{
    QCoreApplication::instance()->installEventFilter(this);
}

PaintLog::~PaintLog()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool PaintLog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        const auto *widget = static_cast<const QWidget *>(watched);
        Entry &entry = entries_[widget];
        ++entry.count;
        // The region is offset by the widget's position in its window: painting (0,0,5,5) in a
        // widget at (10,20) adds (10,20,5,5).
        entry.area += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(widget->window(), QPoint()));
    }
    // Returning false lets every paint go on to its widget unchanged.
    return false;
}

int PaintLog::count(const QWidget *widget) const
{
    const auto found = entries_.find(widget);
    return found == entries_.end() ? 0 : found->second.count;
}

QRegion PaintLog::area(const QWidget *widget) const
{
    const auto found = entries_.find(widget);
    return found == entries_.end() ? QRegion() : found->second.area;
}

QRegion PaintLog::areaExcept(std::initializer_list<const QWidget *> widgets) const
{
    QRegion all;
    for (const auto &[widget, entry] : entries_)
        if (std::find(widgets.begin(), widgets.end(), widget) == widgets.end())
            all += entry.area;
    return all;
}
