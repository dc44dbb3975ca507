/*
 * Lays a dark box with a downward arrow over a host and reparents the content widget into it.
 * presentFromRect records the anchor and covers the host; layOut places the box above the anchor
 * and centres the content in it. Dismissal either calls finish() at once or fades the box and the
 * content together first. While fading_ is set, further dismissals and the default action are
 * ignored. finish() hands the content back hidden and unparented, then reports index 0.
 */
#include "platform/ui/Popover.h"

#include "platform/ui/Animation.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
const QColor darkTint(28, 30, 36, 245);
constexpr int corner = 8;
constexpr int margin = 10;
} // namespace

Popover::Popover(QWidget *content) : content_(content)
{
    content->setParent(this);
}

void Popover::presentFromRect(QRect anchor, QWidget *host)
{
    anchor_ = anchor;
    cover(host);
    content_->show();
}

void Popover::layOut()
{
    // The box stands above the anchor, centred on it as far as the host allows.
    const int width = std::min(contentSize_.width(), this->width());
    const int height = contentSize_.height();
    // The anchor's exact middle: QRect::center() would take the left one of the two middle points
    // of an even width.
    const int x = std::clamp(anchor_.x() + anchor_.width() / 2 - width / 2, 0, std::max(0, this->width() - width));
    // Without room above the anchor, the box sticks to the top and may overlap the anchor.
    const int y = std::max(0, anchor_.top() - arrowHeight - height);
    box_ = QRect(x, y, width, height);
    // The content keeps the size its owner gave it, centred at the top of the box.
    if (content_)
        content_->move(box_.x() + (box_.width() - content_->width()) / 2, box_.y() + margin);
}

void Popover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    QPainterPath shape;
    shape.addRoundedRect(box_, corner, corner);
    // The tip follows the anchor's middle but stays two corner radii inside the box, so it never
    // meets a rounded corner.
    const double tip = std::clamp(QRectF(anchor_).center().x(), box_.left() + 2.0 * corner, box_.right() - 2.0 * corner);
    QPainterPath arrow;
    // arrowHeight also serves as the half-width, which makes a 24 px base for a 12 px tall arrow.
    arrow.moveTo(tip - arrowHeight, box_.bottom());
    arrow.lineTo(tip, box_.bottom() + arrowHeight);
    arrow.lineTo(tip + arrowHeight, box_.bottom());
    arrow.closeSubpath();
    painter.fillPath(shape.united(arrow), darkTint);
}

void Popover::mousePressEvent(QMouseEvent *event)
{
    // Presses inside the box that reach the popover itself, not its content, are ignored.
    if (!box_.contains(event->position().toPoint()))
        dismissPopoverAnimated(true);
}

void Popover::returnPressed()
{
    if (defaultAction_ && !fading_)
        defaultAction_();
}

void Popover::escapePressed()
{
    dismissPopoverAnimated(true);
}

void Popover::dismissPopoverAnimated(bool animated)
{
    if (fading_ || isDismissed())
        return;
    if (!animated) {
        finish();
        return;
    }
    fading_ = true;
    // The effect belongs to the content, which may be destroyed during the fade; the QPointer then
    // turns null.
    QPointer<QGraphicsOpacityEffect> effect;
    if (content_) {
        effect = new QGraphicsOpacityEffect(content_);
        content_->setGraphicsEffect(effect);
    }
    Animation::run(
        this, fadeDuration,
        [this, effect](double progress) {
            opacity_ = 1.0 - progress;
            if (effect)
                effect->setOpacity(opacity_);
            update();
        },
        [this] { finish(); });
}

void Popover::finish()
{
    if (content_) {
        // Qt deletes the installed effect here, so the content goes back at full opacity.
        content_->setGraphicsEffect(nullptr);
        content_->hide();
        content_->setParent(nullptr);
    }
    dismissWith(0);
}
