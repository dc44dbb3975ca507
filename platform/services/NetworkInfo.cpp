/*
 * Routes the shared NetworkInfo through SharedService, with LinuxNetworkInfo used when nothing was
 * installed.
 */
#include "platform/services/NetworkInfo.h"

#include "platform/services/LinuxNetworkInfo.h"
#include "platform/services/SharedService.h"

NetworkInfo &NetworkInfo::shared()
{
    return SharedService<NetworkInfo>::get<LinuxNetworkInfo>();
}

void NetworkInfo::setShared(std::unique_ptr<NetworkInfo> info)
{
    SharedService<NetworkInfo>::set(std::move(info));
}
