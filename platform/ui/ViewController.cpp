/*
 * Builds a controller's view on first request, and uses a plain view when loadView() sets none. It
 * watches that view so that its resize and show events become the layout and appearance hooks.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/View.h"

#include <QEvent>

ViewController::ViewController(QObject *parent) : QObject(parent) {}

ViewController::~ViewController()
{
    // The guarded pointer is null once the view has been deleted elsewhere, so nothing is deleted
    // then.
    delete view_.data();
}

QWidget *ViewController::view()
{
    if (!view_) {
        loadView();
        if (!view_)
            setView(ui::makeView(nullptr));
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView()
{
    setView(ui::makeView(nullptr));
}

void ViewController::setView(QWidget *view)
{
    view_ = view;
    view->installEventFilter(this);
}

void ViewController::layoutToOrientation(int, bool) {}

int ViewController::supportedInterfaceOrientations()
{
    return 1 << 1;
}

void ViewController::viewWillTransitionToSize(QSize, double) {}

bool ViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_) {
        if (event->type() == QEvent::Resize)
            viewWillLayoutSubviews();
        else if (event->type() == QEvent::Show && view_->isVisible())
            viewDidAppear();
    }
    return QObject::eventFilter(watched, event);
}
