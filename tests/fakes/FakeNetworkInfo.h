#pragma once

#include "platform/services/NetworkInfo.h"

// Interfaces a test lists: a Wi-Fi machine, a wired one, an IPv6-only one.
class FakeNetworkInfo : public NetworkInfo {
public:
    explicit FakeNetworkInfo(std::vector<Address> addresses = {}) : addresses_(std::move(addresses)) {}

    // Installs a fake listing addresses as the shared instance and answers it.
    static FakeNetworkInfo &install(std::vector<Address> addresses);

    std::vector<Address> addresses() override { return addresses_; }
    void setAddresses(std::vector<Address> addresses) { addresses_ = std::move(addresses); }

private:
    std::vector<Address> addresses_;
};
