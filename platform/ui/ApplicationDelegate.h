#pragma once

#include <functional>
#include <string>

class Window;

// A home-screen quick action: its type, its title and the bundle image of its template icon.
struct ShortcutItem {
    std::string type;
    std::string localizedTitle;
    std::string iconName;
};

// What the app does at each step of its life; every operation has a do-nothing default.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool willFinishLaunching() { return true; }
    virtual bool didFinishLaunching() { return true; }
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didBecomeActive() {}
    virtual void willTerminate() {}
    // A quick action was chosen; completion must be called once with whether it was handled.
    virtual void performActionForShortcutItem(const ShortcutItem &, std::function<void(bool)> completion)
    {
        completion(false);
    }
    // Another app (the file manager, the command line) opens a URL in this app; a file arrives
    // as a copy in the Inbox folder of Documents. Answers whether the URL was taken.
    virtual bool openURL(const std::string &) { return false; }
    virtual Window *window() const { return nullptr; }
};
