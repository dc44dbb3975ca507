#pragma once

#include "platform/ui/ViewController.h"

#include <QWidget>
#include <memory>

// The app's only window. It shows its root controller's view over its whole area on a black
// background and takes the device profile's screen size: portrait, or landscape when the root
// controller allows only landscape (the pad's side-by-side layout). The user may resize it; a
// change of size is told to the root controller as a transition to that size, then its view
// is laid out.
//
// Minimising or hiding the window sends the app to the background and restoring it brings it
// back (the lifecycle notifications of NotificationCenter); focus changes do neither.
class Window : public QWidget {
    Q_OBJECT
public:
    Window();
    ~Window() override;

    // The window that the app shows, or none before one is made key.
    static Window *key();

    ViewController *rootViewController() const { return root_.get(); }
    // Takes the controller; the window holds it before its view is built. A replaced root
    // controller is deleted once control returns to the event loop, never inside the caller.
    void setRootViewController(std::unique_ptr<ViewController> controller);
    void makeKeyAndVisible();

    // How long a change of the window's size counts as taking (the transition's duration).
    static constexpr double transitionDuration = 0.3;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fitToRoot();
    void setInBackground(bool background);

    std::unique_ptr<ViewController> root_;
    bool inBackground_ = false;
};
