/*
 * Moves a new fake into MessageComposer's shared slot and returns a reference to it.
 */
#include "tests/fakes/FakeMessageComposer.h"

FakeMessageComposer &FakeMessageComposer::install()
{
    auto fake = std::make_unique<FakeMessageComposer>();
    FakeMessageComposer &installed = *fake;
    MessageComposer::setShared(std::move(fake));
    return installed;
}
