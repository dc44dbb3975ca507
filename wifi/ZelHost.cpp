/*
 * Picks the address in two passes over the same list: wireless interfaces first, then any
 * non-virtual interface, both filtered to IPv4 and up.
 */
#include "wifi/ZelHost.h"

#include "platform/services/NetworkInfo.h"

#include <sys/socket.h>

#include <algorithm>

std::optional<std::string> ZelHost::ipAddress()
{
    const auto addresses = NetworkInfo::shared().addresses();
    // Used by both passes, so an IPv6-only or down interface is never chosen.
    const auto usable = [](const NetworkInfo::Address &address) { return address.family == AF_INET && address.up; };
    auto found = std::find_if(addresses.begin(), addresses.end(),
                              [&](const auto &address) { return usable(address) && address.wireless; });
    if (found == addresses.end())
        found = std::find_if(addresses.begin(), addresses.end(),
                             [&](const auto &address) { return usable(address) && !address.virtualDevice; });
    if (found == addresses.end())
        return std::nullopt;
    return found->address;
}
