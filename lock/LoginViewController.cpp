/*
 * Runs the lock screen. coverRootView detaches the view, has the navigator lay it over the root,
 * lays it out, raises an InputBarrier with it, posts DidLock, hides now-playing names, starts one
 * biometric check and queues lock() to empty and focus the field. The field's Return and the
 * button both reach loginAction, which checks Passcode; success asks the navigator to log in, and
 * uncover lowers the barrier, detaches the view and, only if it was locked, posts DidUnlock.
 */
#include "lock/LoginViewController.h"

#include "common/Helper.h"
#include "lock/Overlay.h"
#include "lock/Passcode.h"
#include "lock/ZelTextField.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/services/Biometrics.h"
#include "platform/services/NowPlaying.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

LoginViewController::LoginViewController(Navigator &navigator) : navigator_(navigator) {}

void LoginViewController::loadView()
{
    QWidget *view = ui::makeView(nullptr);
    setView(view);
    backgroundView_ = new ImageView("Background.png", view);
    backgroundView_->setContentMode(ImageView::ContentMode::ScaleToFill);

    passwordText_ = ZelTextField::makePasscodeField("password_unlocked.png", "Password", TextField::ReturnKey::Done, view);
    // Return in the field and the button both go through loginAction.
    connect(passwordText_, &TextField::returnPressed, this, [this] { loginAction(); });

    loginButton_ = Button::system(Button::SystemType::DetailDisclosure, view);
    loginButton_->addTarget([this] { loginAction(); });
    loginButton_->hide();
}

void LoginViewController::coverRootView(int orientation)
{
    QWidget *cover = view();
    // Lowered before the view moves, so a lock step while already locked starts from a lowered
    // barrier.
    barrier_.lower();
    cover->setParent(nullptr);
    navigator_.showCoveringOverlay(cover);
    // After showCoveringOverlay, because fillSuperview lays out nothing while the view has no
    // parent.
    layoutToOrientation(orientation, false);
    barrier_.raise(cover);
    NotificationCenter::shared().post(NotificationCenter::DidLock);
    NowPlaying::shared().setNamesHidden(true);
    requestBiometricCheck();
    lock();
}

void LoginViewController::uncover()
{
    if (!isViewLoaded())
        return;
    // Read before lowering, because isLocked reports the barrier's state and would answer false
    // afterwards.
    const bool wasLocked = isLocked();
    barrier_.lower();
    view()->setParent(nullptr);
    // Detaches the view even when not locked, but posts DidUnlock only after a matching lock.
    if (!wasLocked)
        return;
    NotificationCenter::shared().post(NotificationCenter::DidUnlock);
    NowPlaying::shared().setNamesHidden(false);
}

void LoginViewController::requestBiometricCheck()
{
    Biometrics &biometrics = Biometrics::shared();
    // One request at a time: a lock step while one waits (a rotation, another return) adds none.
    if (biometricCheckPending_ || !biometrics.canEvaluate())
        return;
    biometricCheckPending_ = true;
    // The answer may arrive on another thread; it is posted to the main thread and dropped if this
    // controller is gone by then.
    QPointer<LoginViewController> guard(this);
    biometrics.evaluate(localized("Password"), [guard](bool success) {
        MainThread::post([guard, success] {
            if (!guard)
                return;
            guard->biometricCheckPending_ = false;
            // Logs in only while still locked, so a passcode typed during the check leads to no
            // second login.
            if (success && guard->isLocked())
                guard->login();
        });
    });
}

void LoginViewController::lock()
{
    MainThread::post(this, [this] { runLock(); });
}

void LoginViewController::runLock()
{
    // Loads the view if needed, so the field exists before it is cleared.
    view();
    passwordText_->clear();
    passwordText_->setFocus();
}

void LoginViewController::loginAction()
{
    // matches may also rewrite a stored plain-text value as its hash.
    if (Passcode::matches(passwordText_->text().toStdString())) {
        login();
        return;
    }
    // The alert takes the keyboard while it shows; the field takes it back (emptied) after.
    passwordText_->clearFocus();
    alert_ = new AlertView(QString(), ui::text("PasswordError"), ui::text("OK"));
    connect(alert_, &AlertView::didDismiss, this, [this] { passwordText_->setFocus(); });
    alert_->show(view());
}

void LoginViewController::login()
{
    navigator_.login();
}

void LoginViewController::layoutToOrientation(int orientation, bool)
{
    // Sizes the view and background to the root; with no parent nothing is placed.
    const auto size = overlay::fillSuperview(view(), {backgroundView_});
    if (!size)
        return;
    const double w = size->width();
    // Orientations 3 and 4 use fixed coordinates; otherwise the field is centred. For width 768 on
    // device type 2 the field sits at x 264 and the button at 514. In the last branch, width 320
    // and height 480 put the field at x 40 and y top + 100.
    if (orientation == 3 || orientation == 4) {
        ui::setFrame(passwordText_, 392, 200, 240, 35);
        ui::setFrame(loginButton_, 619, 200, 29, 35);
    } else if (Helper::shared().deviceType() == 2) {
        ui::setFrame(passwordText_, w / 2 - 120, 325, 240, 35);
        ui::setFrame(loginButton_, w / 2 - 120 + 240 + 10, 325, 29, 35);
    } else {
        const double top = overlay::blockTop(size->height());
        ui::setFrame(passwordText_, (w - 320) / 2 + 40, top + 100, 240, 35);
        ui::setFrame(loginButton_, (w - 320) / 2 + 271, top + 100, 29, 35);
    }
}
