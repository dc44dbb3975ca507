// The Wi-Fi address: the first IPv4 address of a wireless interface that is up.
#include "platform/services/LinuxNetworkInfo.h"
#include "tests/fakes/FakeNetworkInfo.h"
#include "wifi/ZelHost.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace {

using Address = NetworkInfo::Address;

TEST(ZelHost, FirstIPv4AddressOfAWirelessInterface)
{
    const Address wired {"eth0", AF_INET, "10.0.0.2", false, true};
    const Address wifi {"wlan0", AF_INET, "192.168.1.20", true, true};
    const Address wifiSecond {"wlan0", AF_INET, "192.168.1.21", true, true};
    const Address wifiV6 {"wlan0", AF_INET6, "fe80::1", true, true};
    const Address wifiDown {"wlp2s0", AF_INET, "192.168.5.5", true, false};
    const struct {
        std::vector<Address> addresses;
        std::optional<std::string> answer;
    } cases[] = {
        {{}, std::nullopt},
        {{wired}, std::nullopt},
        {{wifiV6}, std::nullopt},
        {{wifiDown}, std::nullopt},
        {{wired, wifiV6, wifi, wifiSecond}, "192.168.1.20"},
        {{wifiSecond, wifi}, "192.168.1.21"},
        {{wifiDown, wired, wifi}, "192.168.1.20"},
    };
    for (const auto &c : cases) {
        FakeNetworkInfo::install(c.addresses);
        EXPECT_EQ(ZelHost::ipAddress(), c.answer);
    }
}

TEST(LinuxNetworkInfo, ListsTheLoopbackAsWiredIPv4)
{
    const auto addresses = LinuxNetworkInfo().addresses();
    const auto loopback = std::find_if(addresses.begin(), addresses.end(),
                                       [](const Address &a) { return a.family == AF_INET && a.interfaceName == "lo"; });
    ASSERT_NE(loopback, addresses.end());
    EXPECT_EQ(loopback->address, "127.0.0.1");
    EXPECT_FALSE(loopback->wireless);
    EXPECT_TRUE(loopback->up);
}

} // namespace
