/*
 * Holds the root controller and sizes the window from the device profile and the root's allowed
 * orientations. It passes size changes to the root before stretching the root's view over the
 * window, and turns minimise, hide and show into the app's background and foreground
 * notifications. The key window is kept in a guarded pointer, so key() returns null once that
 * window is destroyed.
 */
#include "platform/ui/Window.h"

#include "platform/core/DeviceProfile.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Animation.h"

#include <QEvent>
#include <QPointer>
#include <QResizeEvent>

namespace {
QPointer<Window> keyWindow;
}

Window::Window()
{
    setWindowTitle("Voice Recorder");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
}

Window::~Window()
{
    // The root's view is a child of this window; the controller deletes it first.
    root_.reset();
}

Window *Window::key()
{
    return keyWindow;
}

void Window::setRootViewController(std::unique_ptr<ViewController> controller)
{
    if (root_) {
        root_->view()->hide();
        root_.release()->deleteLater();
    }
    root_ = std::move(controller);
    if (!root_)
        return;
    QWidget *view = root_->view();
    view->setParent(this);
    view->setGeometry(rect());
    view->show();
    fitToRoot();
}

void Window::makeKeyAndVisible()
{
    keyWindow = this;
    fitToRoot();
    show();
}

void Window::fitToRoot()
{
    const DeviceProfile &profile = DeviceProfile::current();
    // Bits 1 and 2 are the portrait codes; a root that allows neither gets the profile size
    // swapped, so 320 by 568 becomes 568 by 320.
    const bool landscapeOnly = root_ && (root_->supportedInterfaceOrientations() & 0b110) == 0;
    const QSize size = landscapeOnly ? QSize(profile.height(), profile.width())
                                     : QSize(profile.width(), profile.height());
    // The screens are laid out for the profile's size; narrower, their controls would overlap.
    // The pad turns and splits, down to the narrowest layout the screens have: the 568 phone's.
    setMinimumSize(profile.isPad() ? QSize(320, 568) : size);
    resize(size);
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!root_)
        return;
    // The first resize has no valid old size, so only later real changes count as transitions.
    if (event->oldSize().isValid() && event->oldSize() != event->size())
        root_->viewWillTransitionToSize(event->size(), transitionDuration * Animation::durationScale());
    root_->view()->setGeometry(rect());
}

void Window::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        setInBackground(isMinimized());
}

void Window::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show of a window that is still minimised does not bring the app back.
    if (!event->spontaneous() || !isMinimized())
        setInBackground(false);
}

void Window::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setInBackground(true);
}

void Window::setInBackground(bool background)
{
    // Repeated calls with the same state post nothing, so each pair of notifications is sent once
    // per transition.
    if (background == inBackground_)
        return;
    inBackground_ = background;
    auto &center = NotificationCenter::shared();
    if (background) {
        center.post(NotificationCenter::WillResignActive);
        center.post(NotificationCenter::DidEnterBackground);
    } else {
        center.post(NotificationCenter::WillEnterForeground);
        center.post(NotificationCenter::DidBecomeActive);
    }
}
