/*
 * Builds a fake listing the given addresses, makes it the shared NetworkInfo and returns it.
 */
#include "tests/fakes/FakeNetworkInfo.h"

FakeNetworkInfo &FakeNetworkInfo::install(std::vector<Address> addresses)
{
    auto fake = std::make_unique<FakeNetworkInfo>(std::move(addresses));
    FakeNetworkInfo &installed = *fake;
    NetworkInfo::setShared(std::move(fake));
    return installed;
}
