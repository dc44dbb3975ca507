#pragma once

#include "platform/ui/ApplicationDelegate.h"

#include <memory>
#include <string>

class DocumentImporter;
class Window;
class WatchLink;

// The app's delegate: the launch steps before the first screen (quick actions, status bar,
// temporary files, the cloud sweep, the two analytics clients, the watch session), the window with a new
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
    // A file URL opened by another app (its copy in the Inbox) is imported and the copy
    // deleted afterwards; any other URL is ignored. Answers true in every case.
    bool openURL(const std::string &url) override;
    Window *window() const override { return window_.get(); }
    void setWindow(std::unique_ptr<Window> window);

    // A request from the command line or from a later start of the app (SingleInstance):
    // "activate" brings the window to the front, "quick-action TYPE" runs that quick action,
    // "open FILE-URL" opens that file as another app would.
    void receive(const std::string &message);

    // The import of a file chosen in the record screen's pickers, stored as name when it has
    // to be converted. Imports run one after the other.
    void handleDocumentOpenURL(const std::string &path, const std::string &name);
    DocumentImporter &importer() { return *importer_; }

private:
    std::unique_ptr<Window> window_;
    // Goes before the window, stopping a running conversion, so the window's import overlay
    // does not wait long for its task.
    std::unique_ptr<DocumentImporter> importer_;
    std::shared_ptr<WatchLink> watchLink_;
};
