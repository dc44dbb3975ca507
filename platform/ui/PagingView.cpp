/*
 * Shows a window onto a child content widget by moving that widget to the negative of the offset.
 * Every move takes a new number in animation_, so frames of a superseded animation return without
 * effect. applyOffset is the only place that moves the content and emits didScroll.
 */
#include "platform/ui/PagingView.h"

#include "platform/ui/Animation.h"

PagingView::PagingView(QWidget *parent) : QWidget(parent), content_(new QWidget(this))
{
    content_->setGeometry(0, 0, 0, 0);
}

void PagingView::setContentSize(QSize size)
{
    contentSize_ = size;
    content_->setGeometry(QRect(-offset_, size));
}

void PagingView::setContentOffset(QPoint offset, bool animated)
{
    const unsigned move = ++animation_;
    if (!animated) {
        animating_ = false;
        applyOffset(offset);
        return;
    }
    const QPoint from = offset_;
    animating_ = true;
    Animation::run(this, animationDuration, [this, move, from, offset](double t) {
        if (move != animation_)
            return;
        // The last frame lands exactly on the target; earlier frames round the interpolated point.
        const QPoint step = t >= 1.0 ? offset : from + (offset - from) * t;
        // Observers of the report that arrives at the target already see the move as over.
        if (step == offset)
            animating_ = false;
        applyOffset(step);
    });
}

void PagingView::applyOffset(QPoint offset)
{
    if (offset == offset_)
        return;
    offset_ = offset;
    content_->move(-offset);
    emit didScroll(offset);
}
