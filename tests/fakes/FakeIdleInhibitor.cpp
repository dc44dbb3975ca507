/*
 * Moves a new fake into IdleInhibitor's shared slot and returns a reference to it.
 */
#include "tests/fakes/FakeIdleInhibitor.h"

FakeIdleInhibitor &FakeIdleInhibitor::install()
{
    auto fake = std::make_unique<FakeIdleInhibitor>();
    // The reference is taken before the move, which empties the pointer.
    FakeIdleInhibitor &installed = *fake;
    IdleInhibitor::setShared(std::move(fake));
    return installed;
}
