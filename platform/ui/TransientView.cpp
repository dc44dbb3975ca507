/*
 * Manages overlays that cover a host widget. cover() parents the view to its host, follows the
 * host's resizes through a filter on it, and adds the view to a process-wide list and to the
 * application's event filters. Key events for a window go only to the most recently shown view
 * that is visible and not dismissed in that window, which handles Escape, Return and other keys
 * through its hooks. dismissWith() hides the view, leaves the list and both filters, and then
 * emits didDismiss and deletes the view through MainThread::post.
 */
#include "platform/ui/TransientView.h"

#include "platform/core/MainThread.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {

// The views shown, in the order they came: the last one of a window takes its keys.
std::vector<QPointer<TransientView>> &shownViews()
{
    static std::vector<QPointer<TransientView>> views;
    return views;
}

bool isKeyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

} // namespace

TransientView::~TransientView()
{
    // Removes a view that was destroyed without dismissWith() from the list and from the
    // application filter.
    leaveKeyboard();
}

void TransientView::cover(QWidget *host)
{
    setParent(host);
    host->installEventFilter(this);
    shownViews().push_back(this);
    qApp->installEventFilter(this);
    setGeometry(host->rect());
    layOut();
    show();
    raise();
}

void TransientView::dismissWith(int index)
{
    // The guard lets only the first dismissal through, so didDismiss is emitted once even when
    // Escape and a button both dismiss.
    if (dismissed_)
        return;
    dismissed_ = true;
    hide();
    leaveKeyboard();
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // The signal and deleteLater go in the same posted call, so didDismiss is emitted before
    // deletion is requested.
    MainThread::post(this, [this, index] {
        emit didDismiss(index);
        deleteLater();
    });
}

void TransientView::leaveKeyboard()
{
    qApp->removeEventFilter(this);
    auto &views = shownViews();
    // Entries whose QPointer went null are dropped along with this view.
    views.erase(std::remove_if(views.begin(), views.end(), [this](const auto &view) { return !view || view == this; }),
                views.end());
}

bool TransientView::isShownIn(const QWidget *window)
{
    const auto &views = shownViews();
    return std::any_of(views.begin(), views.end(), [window](const auto &view) { return view && view->showsIn(window); });
}

// A view kept out of sight (behind the lock screen) does not show: it takes no keys.
bool TransientView::showsIn(const QWidget *window) const
{
    return window == this->window() && isVisible() && !dismissed_;
}

bool TransientView::takesKeysFor(QObject *receiver) const
{
    if (!receiver->isWidgetType())
        return false;
    QWidget *window = static_cast<QWidget *>(receiver)->window();
    const auto &views = shownViews();
    // Searching from the back finds the latest view shown in the receiver's window, so an earlier
    // view in the same window takes no keys while a later one shows.
    const auto last = std::find_if(views.rbegin(), views.rend(), [window](const auto &view) { return view && view->showsIn(window); });
    return last != views.rend() && *last == this;
}

bool TransientView::eventFilter(QObject *watched, QEvent *event)
{
    // The cover follows the host's size until it is dismissed.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !dismissed_) {
        setGeometry(parentWidget()->rect());
        layOut();
    }
    if (isKeyEvent(event->type()) && !dismissed_ && takesKeysFor(watched))
        return keyEvent(watched, static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool TransientView::keyEvent(QObject *receiver, QKeyEvent *event)
{
    // The window's shortcuts wait: their keys come as presses, to this view.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        switch (event->key()) {
        case Qt::Key_Escape:
            escapePressed();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            returnPressed();
            return true;
        default:
            // A true answer from otherKeyPressed consumes the key; otherwise it falls through to
            // the check below.
            if (otherKeyPressed(event->key()))
                return true;
        }
    }
    // Typing reaches this view's own fields; nothing under it.
    return receiver != this && !isAncestorOf(static_cast<QWidget *>(receiver));
}

void TransientView::paintEvent(QPaintEvent *)
{
    // When dimmed, a translucent black fill darkens the host behind the view's children.
    if (dimmed_)
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, 100));
}
