/*
 * Reaches the one shared watch session through SharedService, with SocketWatchSession as the
 * default kind; setShared replaces the instance.
 */
#include "platform/services/WatchSession.h"

#include "platform/services/SharedService.h"
#include "platform/services/SocketWatchSession.h"

WatchSession &WatchSession::shared()
{
    return SharedService<WatchSession>::get<SocketWatchSession>();
}

void WatchSession::setShared(std::unique_ptr<WatchSession> session)
{
    SharedService<WatchSession>::set(std::move(session));
}
