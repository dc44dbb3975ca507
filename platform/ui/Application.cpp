/*
 * Keeps one Application for the process, holds the delegate pointer, and queues quick actions and
 * opened files that arrive before launch finishes, replaying them in arrival order at the end of
 * launch. Lifecycle notifications reach the delegate through observers tied to the
 * QCoreApplication instance.
 */
#include "platform/ui/Application.h"

#include "platform/core/FileOps.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"

#include <QApplication>
#include <QUrl>

Application &Application::shared()
{
    static Application application;
    return application;
}

void Application::launch(ApplicationDelegate &delegate)
{
    delegate_ = &delegate;
    auto &center = NotificationCenter::shared();
    QObject *context = QCoreApplication::instance();
    center.addObserver(NotificationCenter::WillResignActive, context, [this] { delegate_->willResignActive(); });
    center.addObserver(NotificationCenter::DidEnterBackground, context, [this] { delegate_->didEnterBackground(); });
    center.addObserver(NotificationCenter::WillEnterForeground, context, [this] { delegate_->willEnterForeground(); });
    center.addObserver(NotificationCenter::DidBecomeActive, context, [this] { delegate_->didBecomeActive(); });
    center.addObserver(NotificationCenter::WillTerminate, context, [this] { delegate_->willTerminate(); });
    delegate.willFinishLaunching();
    delegate.didFinishLaunching();
    // Set before the queues are drained, so anything arriving during the drain goes straight
    // through instead of being queued again.
    launched_ = true;
    // std::exchange empties the member before the loop, so the loop walks the taken list and the
    // member is free for new arrivals.
    for (const auto &type : std::exchange(pendingShortcuts_, {}))
        deliver(type);
    for (const auto &path : std::exchange(pendingFiles_, {}))
        openFile(path);
}

int Application::run(ApplicationDelegate &delegate)
{
    launch(delegate);
    return QApplication::exec();
}

void Application::performShortcutItem(const std::string &type)
{
    if (!launched_) {
        pendingShortcuts_.push_back(type);
        return;
    }
    deliver(type);
}

void Application::deliver(const std::string &type)
{
    // An unregistered type still reaches the delegate, with an empty title and icon; when a type
    // is registered twice, the last match wins.
    ShortcutItem item{type, {}, {}};
    for (const auto &registered : shortcutItems_)
        if (registered.type == type)
            item = registered;
    // The completion's answer is discarded.
    delegate_->performActionForShortcutItem(item, [](bool) {});
}

std::string Application::inboxDirectory()
{
    return Paths::join(Paths::documents(), "Inbox");
}

void Application::openFile(const std::string &path)
{
    if (!launched_) {
        pendingFiles_.push_back(path);
        return;
    }
    // Example: /tmp/a.m4a is copied to Documents/Inbox under the name a.m4a, or under another free
    // name chosen by FileOps when that one is taken.
    const std::string inbox = inboxDirectory();
    FileOps::createDirectories(inbox);
    const std::string copy = FileOps::copyToFreeName(path, inbox, Paths::lastComponent(path));
    // An empty result from the copy means it failed, and the original path is opened instead.
    const std::string opened = copy.empty() ? path : copy;
    // The delegate gets an encoded file URL, so spaces and non-ASCII characters arrive
    // percent-encoded.
    delegate_->openURL(QUrl::fromLocalFile(QString::fromStdString(opened)).toEncoded().toStdString());
}
