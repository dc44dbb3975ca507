#include "shell/AppDelegate.h"

#include "common/Helper.h"
#include "platform/core/FileOps.h"
#include "platform/media/RecordingRepair.h"
#include "platform/services/AnalyticsSession.h"
#include "platform/services/AnalyticsTracker.h"
#include "platform/services/WatchSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/DocumentImporter.h"
#include "shell/QuickActions.h"
#include "shell/RootViewController.h"
#include "shell/WatchLink.h"
#include "store/CloudHelper.h"
#include "store/RecordManager.h"

#include <QUrl>

namespace {
// The analytics clients' identifiers; local only, so they only label the records.
constexpr const char *trackingId = "voicerec-screens";
constexpr const char *appKey = "voicerec";
constexpr const char *quickActionPrefix = "quick-action ";
constexpr const char *openPrefix = "open ";

std::string withoutPrefix(const std::string &message, const char *prefix)
{
    return message.substr(std::char_traits<char>::length(prefix));
}

// The local path of a file URL; "" for any other URL.
std::string localPath(const std::string &url)
{
    const QUrl parsed = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    return parsed.isLocalFile() ? parsed.toLocalFile().toStdString() : std::string();
}
} // namespace

AppDelegate::AppDelegate() : importer_(std::make_unique<DocumentImporter>()) {}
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
    // This app holds the app home's lock and has started no copy yet: every hidden copy in the
    // recordings' folders was left by a move or an import a kill cut short.
    FileOps::removeAbandonedCopies(RecordManager::documentRoot());
    // A recording cut short by a crash is made whole before anything lists it.
    RecordingRepair::repairIncomplete();
    CloudHelper::sharedInstance().cloudCheck();
    AnalyticsTracker::shared().configure({.trackUncaughtExceptions = true,
                                          .dispatchIntervalSeconds = 20,
                                          .logLevel = 4,
                                          .trackingId = trackingId});
    AnalyticsSession::shared().startWithAppKey(appKey, 0, "");
    WatchSession &watch = WatchSession::shared();
    if (watch.isSupported()) {
        watchLink_ = std::make_shared<WatchLink>([]() -> RemoteCommands * { return RootViewController::current(); });
        watch.activate(watchLink_);
    }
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
    // Imports an app that ended early left unfinished, before the files opened with this start.
    importer_->resumeInterrupted();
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
        Application::shared().performShortcutItem(withoutPrefix(message, quickActionPrefix));
    } else if (message.starts_with(openPrefix)) {
        if (const std::string path = localPath(withoutPrefix(message, openPrefix)); !path.empty())
            Application::shared().openFile(path);
    } else if (message == "activate" && window_) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
}

bool AppDelegate::openURL(const std::string &url)
{
    if (const std::string path = localPath(url); !path.empty())
        importer_->enqueue({.path = path, .importName = {}, .isInbox = true});
    return true;
}

void AppDelegate::handleDocumentOpenURL(const std::string &path, const std::string &name)
{
    importer_->enqueue({.path = path, .importName = name, .isInbox = false});
}
