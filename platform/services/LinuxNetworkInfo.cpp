/*
 * Lists every IPv4 and IPv6 address from getifaddrs() with its interface name, family and text
 * form, and marks each as wireless, up or virtual by looking its interface up in sysfs.
 */
#include "platform/services/LinuxNetworkInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

// Either sysfs entry existing is enough; any stat() failure, such as a missing interface
// directory, reads as not wireless.
bool isWireless(const std::string &name)
{
    struct stat info {};
    const std::string base = "/sys/class/net/" + name;
    return stat((base + "/wireless").c_str(), &info) == 0 || stat((base + "/phy80211").c_str(), &info) == 0;
}

// canonical() follows the /sys/class/net symlink to the device's real path; when that cannot be
// resolved the interface counts as not virtual.
bool isVirtual(const std::string &name)
{
    std::error_code error;
    const auto device = std::filesystem::canonical("/sys/class/net/" + name, error);
    return !error && device.string().starts_with("/sys/devices/virtual/");
}

// Anything not AF_INET is read as IPv6, since only the two families reach here; an empty string
// when inet_ntop fails.
std::string addressText(const sockaddr *address)
{
    char text[INET6_ADDRSTRLEN] = {};
    const void *bytes = address->sa_family == AF_INET
        ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(address)->sin_addr)
        : static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr);
    return inet_ntop(address->sa_family, bytes, text, sizeof text) ? text : "";
}

} // namespace

std::vector<NetworkInfo::Address> LinuxNetworkInfo::addresses()
{
    std::vector<Address> result;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || (entry->ifa_addr->sa_family != AF_INET && entry->ifa_addr->sa_family != AF_INET6))
            continue;
        Address address;
        address.interfaceName = entry->ifa_name;
        address.family = entry->ifa_addr->sa_family;
        address.address = addressText(entry->ifa_addr);
        address.wireless = isWireless(address.interfaceName);
        // Up needs both the administrative flag and a running link, so an interface that is
        // configured up but has no carrier reads as down.
        address.up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        address.virtualDevice = (entry->ifa_flags & IFF_LOOPBACK) || isVirtual(address.interfaceName);
        result.push_back(std::move(address));
    }
    // Freed only after the loop, once each name and address has been copied into its std::string.
    freeifaddrs(list);
    return result;
}
