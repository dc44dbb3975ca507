// The address a browser reaches the machine at: a wireless interface's first IPv4 address,
// else the first IPv4 address of a wired interface that is up.
#include "platform/services/LinuxNetworkInfo.h"
#include "tests/fakes/FakeNetworkInfo.h"
#include "wifi/ZelHost.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace {

using Address = NetworkInfo::Address;

// The address table with each case's expected answer, run against a fake network info installed
// per case.
TEST(ZelHost, WirelessFirstElseTheFirstWiredInterfaceThatIsUp)
{
    const Address wired {"eth0", AF_INET, "10.0.0.2", false, true};
    const Address wiredSecond {"enp3s0", AF_INET, "10.0.0.3", false, true};
    const Address wiredDown {"eth1", AF_INET, "10.0.9.9", false, false};
    const Address wiredV6 {"eth0", AF_INET6, "fe80::9", false, true};
    const Address wifi {"wlan0", AF_INET, "192.168.1.20", true, true};
    const Address wifiSecond {"wlan0", AF_INET, "192.168.1.21", true, true};
    const Address wifiV6 {"wlan0", AF_INET6, "fe80::1", true, true};
    const Address wifiDown {"wlp2s0", AF_INET, "192.168.5.5", true, false};
    const Address loopback {"lo", AF_INET, "127.0.0.1", false, true, true};
    const Address docker {"docker0", AF_INET, "172.17.0.1", false, true, true};
    const Address veth {"veth1a2b", AF_INET, "169.254.3.3", false, true, true};
    const Address bridge {"br0", AF_INET, "192.168.122.1", false, true, true};
    const Address tunnel {"tun0", AF_INET, "10.8.0.2", false, true, true};
    const struct {
        std::vector<Address> addresses;
        std::optional<std::string> answer;
    } cases[] = {
        {{}, std::nullopt},
        {{loopback}, std::nullopt},
        {{loopback, docker, veth, bridge, tunnel}, std::nullopt},
        {{wifiV6, wiredV6}, std::nullopt},
        {{wifiDown, wiredDown}, std::nullopt},
        // A wireless interface wins wherever it stands in the list.
        {{wired, wifiV6, wifi, wifiSecond}, "192.168.1.20"},
        {{wifiSecond, wifi}, "192.168.1.21"},
        {{wifiDown, wired, wifi}, "192.168.1.20"},
        // A wired desktop: the first wired interface that is up, past every virtual one.
        {{wired}, "10.0.0.2"},
        {{loopback, docker, veth, bridge, tunnel, wiredDown, wiredV6, wiredSecond, wired}, "10.0.0.3"},
        {{wifiDown, wifiV6, wired}, "10.0.0.2"},
    };
    for (const auto &c : cases) {
        // Replaces the shared network info for each case, so ZelHost reads only that case's list.
        FakeNetworkInfo::install(c.addresses);
        // The address count is printed to tell which case failed.
        EXPECT_EQ(ZelHost::ipAddress(), c.answer) << c.addresses.size() << " addresses";
    }
}

TEST(LinuxNetworkInfo, ListsTheLoopbackAsVirtualIPv4)
{
    // Reads this machine's real interfaces, not a fake.
    const auto addresses = LinuxNetworkInfo().addresses();
    const auto loopback = std::find_if(addresses.begin(), addresses.end(),
                                       [](const Address &a) { return a.family == AF_INET && a.interfaceName == "lo"; });
    ASSERT_NE(loopback, addresses.end());
    EXPECT_EQ(loopback->address, "127.0.0.1");
    EXPECT_FALSE(loopback->wireless);
    EXPECT_TRUE(loopback->virtualDevice);
    EXPECT_TRUE(loopback->up);
}

// The choice on this machine's own interfaces; nothing connects to the address it finds.
TEST(ZelHost, OnThisMachineTakesAnIPv4AddressOfAnInterfaceThatIsUpAndNotVirtual)
{
    // Puts the real implementation back as the shared one, since earlier tests may have installed
    // a fake.
    NetworkInfo::setShared(std::make_unique<LinuxNetworkInfo>());
    const auto addresses = LinuxNetworkInfo().addresses();
    const auto answer = ZelHost::ipAddress();
    // The same rule as the table test: IPv4, up, and either wireless or not virtual. An answer
    // must exist exactly when such an address does.
    const bool anyCandidate = std::any_of(addresses.begin(), addresses.end(), [](const Address &a) {
        return a.family == AF_INET && a.up && (a.wireless || !a.virtualDevice);
    });
    ASSERT_EQ(answer.has_value(), anyCandidate);
    if (!answer)
        return;
    const auto chosen = std::find_if(addresses.begin(), addresses.end(),
                                     [&](const Address &a) { return a.family == AF_INET && a.address == *answer; });
    ASSERT_NE(chosen, addresses.end());
    EXPECT_TRUE(chosen->up);
    EXPECT_TRUE(chosen->wireless || !chosen->virtualDevice) << chosen->interfaceName;
    EXPECT_NE(chosen->interfaceName, "lo");
}

} // namespace
