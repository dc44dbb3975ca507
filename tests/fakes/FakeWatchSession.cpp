/*
 * Plays the companion watch synchronously: activate() keeps the app's delegate weakly, and
 * sendMessage, sendFile and finishTransfer call it directly on the caller's thread. Once the
 * delegate is gone, messages get no reply, files get a refusal text and transfer ends are dropped.
 */
#include "tests/fakes/FakeWatchSession.h"

FakeWatchSession &FakeWatchSession::install()
{
    auto fake = std::make_unique<FakeWatchSession>();
    FakeWatchSession &installed = *fake;
    WatchSession::setShared(std::move(fake));
    return installed;
}

bool FakeWatchSession::activate(std::weak_ptr<WatchSessionDelegate> delegate)
{
    delegate_ = std::move(delegate);
    activated = true;
    return true;
}

bool FakeWatchSession::runOnMainThread(const std::function<void()> &fn)
{
    // Runs fn at once on the calling thread, which keeps tests single-threaded.
    fn();
    return true;
}

std::optional<QJsonObject> FakeWatchSession::sendMessage(const QJsonObject &message)
{
    std::optional<QJsonObject> reply;
    // A reply counts only if the delegate calls the answer callback before didReceiveMessage
    // returns; otherwise the result is none.
    if (auto delegate = delegate_.lock())
        delegate->didReceiveMessage(message, [&reply](const QJsonObject &answer) { reply = answer; });
    return reply;
}

std::string FakeWatchSession::sendFile(const std::string &path, const std::string &name)
{
    auto delegate = delegate_.lock();
    // Without a live delegate the answer is non-empty, so callers read it as a refusal, the same
    // as a delegate that declined.
    return delegate ? delegate->didReceiveFile(path, name) : "no delegate";
}

void FakeWatchSession::finishTransfer(const std::string &path, const std::string &error)
{
    if (auto delegate = delegate_.lock())
        delegate->didFinishFileTransfer(path, error);
}
