#pragma once

#include "platform/ui/ApplicationDelegate.h"

#include <vector>

// The running app: it drives its delegate through the launch, the lifecycle notifications of
// NotificationCenter and the quick actions, and holds what the app registers with the desktop.
//
// On a desktop the quick actions live in the installed desktop entry (resources/voicerec.desktop);
// the app records the items it registers so the running process knows them, and an action
// chosen from the desktop reaches performShortcutItem() through the single-instance forwarding.
class Application {
public:
    static Application &shared();

    // Runs the launch (willFinishLaunching, then didFinishLaunching) and connects the lifecycle
    // notifications to the delegate. The delegate must outlive the application loop.
    void launch(ApplicationDelegate &delegate);
    // launch(), then the Qt event loop; answers the loop's exit status.
    int run(ApplicationDelegate &delegate);
    ApplicationDelegate *delegate() const { return delegate_; }

    // Hands a quick action of the given type to the delegate; one that arrives before the
    // window exists waits until the launch has finished. Types the app never registered are
    // passed on too: the delegate decides.
    void performShortcutItem(const std::string &type);

    // A file handed to the app from outside ("Open With", the command line, a later start):
    // it is copied into Documents/Inbox under a free name and the copy's file URL goes to the
    // delegate's openURL(). A file that arrives before the launch has finished waits for it.
    // One that cannot be copied (gone, unreadable) goes to openURL() as it is, so the import
    // tries it and shows the user that it failed; outside the Inbox, nothing deletes it.
    void openFile(const std::string &path);
    static std::string inboxDirectory();

    void setShortcutItems(std::vector<ShortcutItem> items) { shortcutItems_ = std::move(items); }
    const std::vector<ShortcutItem> &shortcutItems() const { return shortcutItems_; }
    // A desktop has no status bar; the style is only recorded.
    void setStatusBarStyle(int style) { statusBarStyle_ = style; }
    int statusBarStyle() const { return statusBarStyle_; }

private:
    void deliver(const std::string &type);

    ApplicationDelegate *delegate_ = nullptr;
    bool launched_ = false;
    std::vector<std::string> pendingShortcuts_;
    std::vector<std::string> pendingFiles_;
    std::vector<ShortcutItem> shortcutItems_;
    int statusBarStyle_ = 0;
};
