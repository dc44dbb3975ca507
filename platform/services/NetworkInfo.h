#pragma once

#include <memory>
#include <string>
#include <vector>

// The machine's network interfaces and their addresses. Tests install a fake with setShared().
class NetworkInfo {
public:
    struct Address {
        std::string interfaceName;
        // AF_INET or AF_INET6.
        int family = 0;
        // Dotted-decimal IPv4 or textual IPv6.
        std::string address;
        // A wireless (Wi-Fi) interface.
        bool wireless = false;
        // The interface is up and running.
        bool up = false;
        // No hardware behind it: the loopback, bridges, veth pairs, tunnels.
        bool virtualDevice = false;
    };

    virtual ~NetworkInfo() = default;

    // The instance in use: the system's unless another was installed.
    static NetworkInfo &shared();
    static void setShared(std::unique_ptr<NetworkInfo> info);

    // Every IPv4 and IPv6 address of every interface, in the order the system lists them;
    // empty when the list cannot be read.
    virtual std::vector<Address> addresses() = 0;
};
