/*
 * Shows one word-wrapped tip at a time in a dark rounded bubble whose arrow points down at a
 * point, tracking the latest tip through a file-wide QPointer. The constructor sizes the bubble
 * from the wrapped text, places it above the point inside the host and installs an
 * application-wide event filter. Any mouse press dismisses the tip without consuming the press,
 * and the tip then deletes itself.
 */
#include "platform/ui/TipPopover.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double arrowHeight = 8;
constexpr double padding = 10;
constexpr double tipWidth = 240;
// A QPointer goes null once its tip is deleted, so showText dismisses only a tip that still
// exists.
QPointer<TipPopover> shownTip;

QFont tipFont()
{
    QFont font;
    font.setPixelSize(14);
    return font;
}
} // namespace

TipPopover *TipPopover::showText(const QString &text, QPointF point, QWidget *inView)
{
    if (shownTip)
        shownTip->dismiss();
    shownTip = new TipPopover(text, point, inView);
    return shownTip;
}

TipPopover::TipPopover(const QString &text, QPointF point, QWidget *inView) : QWidget(inView), text_(text)
{
    // Presses on the bubble pass through to the widget below it; the application filter still sees
    // them and dismisses the tip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QRectF textRect = QFontMetricsF(tipFont()).boundingRect(QRectF(0, 0, tipWidth - 2 * padding, 1000),
                                                                  Qt::TextWordWrap, text);
    const QSizeF size(textRect.width() + 2 * padding, textRect.height() + 2 * padding);
    // Point x 100 and a bubble 160 wide in a 300-wide host give left 20; at point x 290 the
    // result, 210, is clamped to 138. The max with 2.0 keeps the upper bound at or above the lower
    // one when the host is narrower than the bubble, as std::clamp requires.
    const double left = std::clamp(point.x() - size.width() / 2, 2.0, std::max(2.0, inView->width() - size.width() - 2));
    // Near the top edge the bubble is held at y 0 and may then cover the point.
    const double top = std::max(0.0, point.y() - arrowHeight - size.height());
    setGeometry(QRectF(left, top, size.width(), size.height() + arrowHeight).toAlignedRect());
    // Converts the point into the popover's own coordinates for drawing the arrow.
    point_ = point - pos();
    bubble_ = QRectF(0, 0, size.width(), size.height());
    qApp->installEventFilter(this);
    show();
    raise();
}

void TipPopover::dismiss()
{
    qApp->removeEventFilter(this);
    hide();
    deleteLater();
}

bool TipPopover::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        dismiss();
    // Returning false lets the press go on to whatever was tapped.
    return false;
}

void TipPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(bubble_, 8, 8);
    // The arrow tip stays 10 pixels inside the bubble's sides, clear of the 8-pixel corner radius;
    // its base starts one pixel above the bubble's bottom so the union leaves no seam.
    const double tipX = std::clamp(point_.x(), bubble_.left() + 10, bubble_.right() - 10);
    QPainterPath arrow;
    arrow.moveTo(tipX - arrowHeight, bubble_.bottom() - 1);
    arrow.lineTo(tipX, bubble_.bottom() + arrowHeight);
    arrow.lineTo(tipX + arrowHeight, bubble_.bottom() - 1);
    arrow.closeSubpath();
    path = path.united(arrow);
    painter.fillPath(path, QColor(30, 30, 30, 235));
    painter.setPen(Qt::white);
    painter.setFont(tipFont());
    painter.drawText(bubble_.adjusted(padding, padding, -padding, -padding), Qt::TextWordWrap | Qt::AlignCenter, text_);
}
