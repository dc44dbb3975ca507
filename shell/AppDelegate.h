#pragma once

#include "platform/ui/ApplicationDelegate.h"

#include <memory>
#include <string>

class Window;

// The app's delegate: the launch steps before the first screen (quick actions, status bar,
// temporary files, the cloud sweep, the two analytics clients), the window with a new
// RootViewController, a new cloud sweep at every return to the foreground, and the quick
// actions turned into calls on the root controller. Every screen reaches the root controller
// through window(). Main thread.
class AppDelegate : public ApplicationDelegate {
public:
    AppDelegate();
    ~AppDelegate() override;

    // The running app's delegate, or none.
    static AppDelegate *shared();

    bool willFinishLaunching() override;
    bool didFinishLaunching() override;
    void willEnterForeground() override;
    void performActionForShortcutItem(const ShortcutItem &item, std::function<void(bool)> completion) override;
    Window *window() const override { return window_.get(); }
    void setWindow(std::unique_ptr<Window> window);

    // A request from the command line or from a later start of the app (SingleInstance):
    // "activate" brings the window to the front, "quick-action TYPE" runs that quick action.
    void receive(const std::string &message);

private:
    std::unique_ptr<Window> window_;
};
