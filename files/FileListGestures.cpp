/*
 * Watches every left press and release in the application for a rightward swipe that starts on the
 * current list, and attaches step gestures to the playback bar's two skip buttons. A press decides
 * whether tracking starts and stores its point; the next release measures the travel and, for a
 * swipe, queues the screen's backAction with the press point in the screen view's coordinates.
 * Being a child of the screen's view, the object goes when the view does.
 */
#include "files/FileListGestures.h"

#include "files/FileListPlaybackBar.h"
#include "files/FileListTableViewController.h"
#include "files/FileListViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonGestures.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <cmath>

FileListGestures::FileListGestures(FileListViewController &screen)
    : QObject(screen.view()), screen_(screen)
{
    qApp->installEventFilter(this);
    addStepGestures();
}

void FileListGestures::addStepGestures()
{
    FileListPlaybackBar &bar = screen_.bar();
    // Each button's "sign" property is read once, and the handlers use it to step in that button's
    // direction.
    for (Button *button : {bar.minusSecButton(), bar.plusSecButton()}) {
        const QString sign = button->property("sign").toString();
        new ButtonGestures(
            button,
            [&bar, button, sign](ButtonGestures::State state) {
                // An ended press only hides the bubble; every other state steps up, and the first
                // state also shows the bubble over the button.
                if (state == ButtonGestures::State::Ended) {
                    bar.hiddenStepPopover();
                    return;
                }
                bar.stepUp(sign);
                if (state == ButtonGestures::State::Began)
                    bar.stepPopoverWithView(button, sign);
            },
            [&bar, sign](bool right) {
                // A sideways swipe on a button steps once in the swipe's direction.
                if (right)
                    bar.stepUp(sign);
                else
                    bar.stepDown(sign);
            });
    }
}

bool FileListGestures::isOnCurrentList(const QObject *watched) const
{
    const auto *widget = qobject_cast<const QWidget *>(watched);
    const QWidget *list = screen_.current() ? screen_.current()->view() : nullptr;
    // A drag in the search field selects its text.
    if (!widget || !list || qobject_cast<const QLineEdit *>(widget))
        return false;
    // The press counts when it is on the list's view itself or on any widget inside it.
    return widget == list || list->isAncestorOf(widget);
}

bool FileListGestures::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Only left-button events on widgets are looked at; all others pass through.
    if (mouse->button() != Qt::LeftButton || !qobject_cast<QWidget *>(watched))
        return false;
    if (type == QEvent::MouseButtonPress) {
        tracking_ = isOnCurrentList(watched);
        pressPoint_ = mouse->globalPosition();
        return false;
    }
    // exchange clears tracking, so each tracked press is measured by one release only.
    if (!std::exchange(tracking_, false))
        return false;
    const QPointF moved = mouse->globalPosition() - pressPoint_;
    // A press at (100, 200) released at (160, 230) moves (60, 30): 60 is at least 50 and 30 is
    // less than 60, so it is a swipe; a release at (160, 270) moves 70 down, which is not less
    // than 60, so it is not.
    if (moved.x() >= swipeDistance && std::fabs(moved.y()) < moved.x()) {
        // After the release has been delivered: going back may delete the view it goes to.
        const QPoint point = screen_.view()->mapFromGlobal(pressPoint_).toPoint();
        QMetaObject::invokeMethod(this, [this, point] { screen_.backAction(point); }, Qt::QueuedConnection);
    }
    // The event always goes on to its widget.
    return false;
}
