#pragma once

#include "platform/services/NetworkInfo.h"

// The interface list of getifaddrs(); an interface is wireless when sysfs says so
// (/sys/class/net/NAME/wireless or .../phy80211).
class LinuxNetworkInfo : public NetworkInfo {
public:
    std::vector<Address> addresses() override;
};
