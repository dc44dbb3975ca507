#include "platform/services/NetworkInfo.h"

#include "platform/services/LinuxNetworkInfo.h"

namespace {
std::unique_ptr<NetworkInfo> &instance()
{
    static std::unique_ptr<NetworkInfo> info;
    return info;
}
} // namespace

NetworkInfo &NetworkInfo::shared()
{
    auto &info = instance();
    if (!info)
        info = std::make_unique<LinuxNetworkInfo>();
    return *info;
}

void NetworkInfo::setShared(std::unique_ptr<NetworkInfo> info)
{
    instance() = std::move(info);
}
