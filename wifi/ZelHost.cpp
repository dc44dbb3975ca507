#include "wifi/ZelHost.h"

#include "platform/services/NetworkInfo.h"

#include <sys/socket.h>

std::optional<std::string> ZelHost::ipAddress()
{
    for (const auto &address : NetworkInfo::shared().addresses()) {
        if (address.family == AF_INET && address.wireless && address.up)
            return address.address;
    }
    return std::nullopt;
}
