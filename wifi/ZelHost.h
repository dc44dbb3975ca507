#pragma once

#include <optional>
#include <string>

// The address a browser on the same local network reaches this machine at.
class ZelHost {
public:
    // The first IPv4 address of a wireless interface that is up; on a machine without one (a
    // wired desktop), the first IPv4 address of an interface that is up and not virtual (not
    // the loopback, a bridge, a veth pair or a tunnel). Each in the system's interface order;
    // none when there is neither (or only IPv6).
    static std::optional<std::string> ipAddress();
};
