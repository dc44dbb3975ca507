/*
 * Confines input to one view by disabling each sibling of the kept view and of its ancestors below
 * the window, hiding those stacked above. Each change is recorded as a guarded pointer, so lower()
 * undoes only its own and skips deleted widgets. New children of the watched parents are shut in a
 * posted call.
 */
#include "platform/ui/InputBarrier.h"

#include "platform/core/MainThread.h"

#include <QChildEvent>
#include <algorithm>

InputBarrier::~InputBarrier()
{
    lower();
}

std::vector<QWidget *> InputBarrier::line() const
{
    std::vector<QWidget *> widgets;
    // The window is left out, so its own siblings are never touched.
    for (QWidget *widget = keep_; widget && !widget->isWindow(); widget = widget->parentWidget())
        widgets.push_back(widget);
    return widgets;
}

bool InputBarrier::isOnLine(const QWidget *widget) const
{
    const auto widgets = line();
    return std::find(widgets.begin(), widgets.end(), widget) != widgets.end();
}

void InputBarrier::raise(QWidget *keep)
{
    // Lowering first makes a second raise() replace the first rather than add to it.
    lower();
    keep_ = keep;
    for (QWidget *member : line()) {
        QWidget *parent = member->parentWidget();
        if (!parent)
            continue;
        parent->installEventFilter(this);
        watched_.emplace_back(parent);
        // Siblings come in stacking order, bottom first: those after the member lie above it.
        bool above = false;
        for (QObject *child : parent->children()) {
            auto *sibling = qobject_cast<QWidget *>(child);
            if (sibling == member)
                above = true;
            else if (sibling && !sibling->isWindow())
                shut(sibling, above);
        }
    }
}

void InputBarrier::shut(QWidget *widget, bool hide)
{
    // Widgets already disabled or hidden are not recorded, so lower() leaves them so.
    if (widget->isEnabled()) {
        widget->setEnabled(false);
        disabled_.emplace_back(widget);
    }
    if (hide && !widget->isHidden()) {
        widget->hide();
        hidden_.emplace_back(widget);
    }
}

void InputBarrier::lower()
{
    for (const auto &parent : watched_)
        if (parent)
            parent->removeEventFilter(this);
    for (const auto &widget : disabled_)
        if (widget)
            widget->setEnabled(true);
    for (const auto &widget : hidden_)
        if (widget)
            widget->show();
    watched_.clear();
    disabled_.clear();
    hidden_.clear();
    keep_ = nullptr;
}

bool InputBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && isRaised()) {
        auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
        if (child && !child->isWindow() && !isOnLine(child)) {
            // A view added now is usually shown right after; it is shut once that is done.
            QPointer<QWidget> added(child);
            // Posted so the child's own setup runs first; the guards skip it if the child was
            // deleted, moved or joined the line, or the barrier was lowered.
            MainThread::post(this, [this, added, parent = QPointer<QObject>(watched)] {
                if (added && isRaised() && added->parent() == parent && !isOnLine(added))
                    shut(added, true);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
