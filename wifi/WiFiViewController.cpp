/*
 * Builds the overlay's widgets on first use of the view and drives a WiFiTransfer from them. A tap
 * on the button and the lock notification both go through stopAction, which stops and detaches the
 * overlay. Layout fits the overlay to its parent and does nothing while it is detached.
 */
#include "wifi/WiFiViewController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

WiFiViewController::WiFiViewController()
{
    NotificationCenter::shared().addObserver(NotificationCenter::DidLock, this, [this] { stopAction(); });
}

void WiFiViewController::loadView()
{
    QWidget *view = ui::makeView(nullptr);
    setView(view);
    backgroundView_ = new ImageView("Background.png", view);
    backgroundView_->setContentMode(ImageView::ContentMode::AspectFill);
    messageLabel_ = new Label(view);
    messageLabel_->setTextColor(Qt::white);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    // An invisible button over everything: a tap anywhere closes the screen.
    stopButton_ = new Button(view);
    stopButton_->addTarget([this] { stopAction(); });
}

void WiFiViewController::start()
{
    // Loads the view first, so messageLabel_ exists before its text is set below.
    view();
    transfer_.start();
    messageLabel_->setText(QString::fromStdString(transfer_.message()));
}

void WiFiViewController::stop()
{
    transfer_.stop();
}

void WiFiViewController::stopAction()
{
    stop();
    // viewIfLoaded keeps a lock that comes before the screen was ever shown from building widgets.
    // setParent(nullptr) takes the overlay off screen without deleting it.
    if (QWidget *overlay = viewIfLoaded())
        overlay->setParent(nullptr);
}

void WiFiViewController::layoutToOrientation(int orientation, bool isOrientation)
{
    (void)orientation;
    (void)isOrientation;
    QWidget *overlay = viewIfLoaded();
    // A detached overlay has no bounds to fit, so it waits until it is placed again.
    if (!overlay || !overlay->parentWidget())
        return;
    const QRectF bounds = overlay->parentWidget()->rect();
    ui::setFrame(overlay, bounds);
    ui::setFrame(backgroundView_, bounds);
    ui::setFrame(stopButton_, bounds);
    ui::setFrame(messageLabel_, bounds.adjusted(10, 10, -10, -10));
}
