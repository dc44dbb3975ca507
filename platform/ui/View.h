#pragma once

#include "platform/core/LocalizedStrings.h"

#include <QRect>
#include <QString>
#include <QWidget>

// The app's views are plain widgets placed by absolute frames in their parent's coordinates,
// the way every screen lays itself out. These helpers give widgets the few view properties
// the screens rely on.
namespace ui {

// Places a widget by a frame in points; fractional edges are rounded, so neighbours that
// share an edge stay flush.
inline QRect pixelRect(const QRectF &frame)
{
    const int left = qRound(frame.left());
    const int top = qRound(frame.top());
    return QRect(left, top, qRound(frame.right()) - left, qRound(frame.bottom()) - top);
}

inline void setFrame(QWidget *view, const QRectF &frame)
{
    view->setGeometry(pixelRect(frame));
}

inline void setFrame(QWidget *view, double x, double y, double width, double height)
{
    setFrame(view, QRectF(x, y, width, height));
}

// A view whose touches are off is untouchable together with its subviews: taps go to the
// views behind it, exactly as hit-testing from the window finds them.
inline void setTouchesEnabled(QWidget *view, bool enabled)
{
    view->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

inline bool touchesEnabled(const QWidget *view)
{
    return !view->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// A plain view: transparent unless given a colour, no layout of its own.
inline QWidget *makeView(QWidget *parent, const QColor &background = Qt::transparent)
{
    auto *view = new QWidget(parent);
    if (background.alpha() > 0) {
        view->setAutoFillBackground(true);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, background);
        view->setPalette(palette);
    }
    return view;
}

// The localized text of a key, for the widgets.
inline QString text(const std::string &key)
{
    return QString::fromStdString(localized(key));
}

} // namespace ui
