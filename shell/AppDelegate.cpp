#include "shell/AppDelegate.h"

#include "common/Helper.h"
#include "platform/services/AnalyticsSession.h"
#include "platform/services/AnalyticsTracker.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/QuickActions.h"
#include "shell/RootViewController.h"
#include "store/CloudHelper.h"

namespace {
// The analytics clients' identifiers; local only, so they only label the records.
constexpr const char *trackingId = "voicerec-screens";
constexpr const char *appKey = "voicerec";
constexpr const char *quickActionPrefix = "quick-action ";
} // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

AppDelegate *AppDelegate::shared()
{
    return dynamic_cast<AppDelegate *>(Application::shared().delegate());
}

bool AppDelegate::willFinishLaunching()
{
    auto &application = Application::shared();
    const float osVersion = Helper::shared().osVersion();
    if (osVersion >= 9)
        application.setShortcutItems(QuickActions::items());
    if (osVersion >= 7)
        application.setStatusBarStyle(1);
    Helper::shared().clearTempFiles();
    CloudHelper::sharedInstance().cloudCheck();
    AnalyticsTracker::shared().configure({.trackUncaughtExceptions = true,
                                          .dispatchIntervalSeconds = 20,
                                          .logLevel = 4,
                                          .trackingId = trackingId});
    AnalyticsSession::shared().startWithAppKey(appKey, 0, "");
    return true;
}

bool AppDelegate::didFinishLaunching()
{
    // The window holds the root controller before the root builds its view.
    auto window = std::make_unique<Window>();
    Window *shown = window.get();
    setWindow(std::move(window));
    shown->setRootViewController(std::make_unique<RootViewController>());
    shown->makeKeyAndVisible();
    return true;
}

void AppDelegate::setWindow(std::unique_ptr<Window> window)
{
    window_ = std::move(window);
}

void AppDelegate::willEnterForeground()
{
    CloudHelper::sharedInstance().cloudCheck();
}

void AppDelegate::performActionForShortcutItem(const ShortcutItem &item, std::function<void(bool)> completion)
{
    if (RootViewController *root = RootViewController::current()) {
        root->back();
        QuickActions::perform(*root, item.type);
    }
    completion(true);
}

void AppDelegate::receive(const std::string &message)
{
    if (message.starts_with(quickActionPrefix)) {
        Application::shared().performShortcutItem(message.substr(std::char_traits<char>::length(quickActionPrefix)));
    } else if (message == "activate" && window_) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
}
