#pragma once

#include "platform/ui/InputBarrier.h"
#include "pages/Navigator.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class Button;
class ImageView;
class ZelTextField;

// The lock screen: a full-screen overlay with one secure field, laid over the root view while
// a passcode is stored, at the first appearance of the root view and at every return to the
// foreground. The right passcode or a biometric success takes it away (through the navigator's
// login(), which answers with uncover()); a wrong one shows "PasswordError", with no limit on
// further attempts.
//
// While it covers the root view the pages take no input at all: every other view of the
// window is disabled (no taps, Tab focus or shortcuts reach them) and views stacked above it
// are hidden until it goes.
//
// The lock state is told through the notification centre: NotificationCenter::DidLock when the
// lock screen is put up, NotificationCenter::DidUnlock when it is taken away. The Wi-Fi transfer
// observes them to stop its server while the app is locked. While locked the desktop's
// now-playing display names no recording. Main thread.
class LoginViewController : public ViewController {
    Q_OBJECT
public:
    explicit LoginViewController(Navigator &navigator);

    // The root's lock step: puts the lock screen on top of the root view (taken from wherever
    // it was), laid out for the orientation, shuts the other views off from input, asks for a
    // biometric check when one can be made, then lock().
    void coverRootView(int orientation);
    // Takes the lock screen away and gives the other views their input back.
    void uncover();
    bool isLocked() const { return barrier_.isRaised(); }

    // Queued on the main thread: runLock().
    void lock();
    // Empties the field and gives it the keyboard.
    void runLock();
    // Compares the field with the stored passcode: login() when right, the alert when wrong.
    void loginAction();
    // Asks the navigator to take the lock screen away.
    void login();
    void layoutToOrientation(int orientation, bool isOrientation) override;

    ZelTextField *passwordText() const { return passwordText_; }
    Button *loginButton() const { return loginButton_; }
    AlertView *alert() const { return alert_; }

protected:
    void loadView() override;

private:
    void requestBiometricCheck();

    Navigator &navigator_;

    ImageView *backgroundView_ = nullptr;
    ZelTextField *passwordText_ = nullptr;
    Button *loginButton_ = nullptr;
    QPointer<AlertView> alert_;
    InputBarrier barrier_;
    bool biometricCheckPending_ = false;
};
