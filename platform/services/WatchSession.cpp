#include "platform/services/WatchSession.h"

#include "platform/services/SocketWatchSession.h"

namespace {
std::unique_ptr<WatchSession> &instance()
{
    static std::unique_ptr<WatchSession> session;
    return session;
}
} // namespace

WatchSession &WatchSession::shared()
{
    auto &session = instance();
    if (!session)
        session = std::make_unique<SocketWatchSession>();
    return *session;
}

void WatchSession::setShared(std::unique_ptr<WatchSession> session)
{
    instance() = std::move(session);
}
