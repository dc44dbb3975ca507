#pragma once

#include "platform/ui/ViewController.h"

class ImageView;
class Label;

// The lock screen the root controller lays over both pages while a passcode is stored. This
// is its stand-in until the passcode lock arrives: an opaque cover over the whole root view
// that takes every tap, so nothing under it can be reached. It has no way to unlock yet; the
// root's login() removes it.
class LoginViewController : public ViewController {
    Q_OBJECT
public:
    LoginViewController();

    // Clears and refocuses the passcode entry; queued on the main thread, so any thread may ask.
    void lock();
    void layoutToOrientation(int orientation, bool isOrientation) override;

protected:
    void loadView() override;

private:
    ImageView *backgroundView_ = nullptr;
    Label *messageLabel_ = nullptr;
};
