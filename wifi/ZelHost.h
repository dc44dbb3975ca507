#pragma once

#include <optional>
#include <string>

// The address a browser on the same Wi-Fi network reaches this machine at.
class ZelHost {
public:
    // The first IPv4 address of a wireless interface that is up, in the system's interface
    // order; none on a machine without Wi-Fi (wired only, or IPv6 only).
    static std::optional<std::string> ipAddress();
};
