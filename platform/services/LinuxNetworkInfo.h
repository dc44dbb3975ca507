#pragma once

#include "platform/services/NetworkInfo.h"

// The interface list of getifaddrs(); an interface is wireless when sysfs says so
// (/sys/class/net/NAME/wireless or .../phy80211), and virtual when it is the loopback or sysfs
// keeps it under /sys/devices/virtual (bridges, veth pairs, tunnels).
class LinuxNetworkInfo : public NetworkInfo {
public:
    std::vector<Address> addresses() override;
};
