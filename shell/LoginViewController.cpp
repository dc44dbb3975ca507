/*
 * Builds a black cover with a background image and a centred "Password" label, keeps it on top of
 * the root view, and sizes it to the root's bounds.
 */
#include "shell/LoginViewController.h"

#include "platform/core/MainThread.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "shell/RootViewController.h"

LoginViewController::LoginViewController() = default;

void LoginViewController::loadView()
{
    QWidget *view = ui::makeView(nullptr, Qt::black);
    setView(view);
    backgroundView_ = new ImageView("Background.png", view);
    backgroundView_->setContentMode(ImageView::ContentMode::AspectFill);
    messageLabel_ = new Label(view);
    QFont font;
    font.setPixelSize(17);
    messageLabel_->setFont(font);
    messageLabel_->setTextColor(Qt::white);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setText(ui::text("Password"));
}

void LoginViewController::lock()
{
    // The raise is posted with this as context, so it runs later on the main thread. The
    // isViewLoaded check keeps a cover that was never shown from being built just to be raised.
    MainThread::post(this, [this] {
        if (isViewLoaded())
            view()->raise();
    });
}

void LoginViewController::layoutToOrientation(int, bool)
{
    // The cover takes exactly the root view's bounds.
    RootViewController *root = RootViewController::current();
    // Without a loaded root there are no bounds to copy, so the cover keeps its previous geometry.
    if (!root || !root->isViewLoaded())
        return;
    const QRect bounds = root->view()->rect();
    view()->setGeometry(bounds);
    backgroundView_->setGeometry(bounds);
    // The label is 44 pixels high, inset 10 pixels on each side and centred vertically; in a root
    // 768 pixels high it starts at y 362.
    ui::setFrame(messageLabel_, 10, bounds.height() / 2.0 - 22, bounds.width() - 20, 44);
}
