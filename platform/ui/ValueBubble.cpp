/*
 * Draws a dark translucent rounded label with centred bold white text. setText() stores the text
 * and repaints, and showAbove() moves the bubble into the control's parent, just above the
 * control.
 */
#include "platform/ui/ValueBubble.h"

#include "platform/ui/View.h"

#include <QPainter>

ValueBubble::ValueBubble(QWidget *parent) : QWidget(parent)
{
    ui::setTouchesEnabled(this, false);
}

void ValueBubble::setText(const QString &text)
{
    text_ = text;
    update();
}

void ValueBubble::showAbove(QWidget *view)
{
    // Reparenting first puts the bubble in the same coordinates as the view's x() and y().
    setParent(view->parentWidget());
    setGeometry(view->x(), view->y() - 32, view->width(), 32);
    show();
    raise();
}

void ValueBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 200));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}
