/*
 * Moves a new fake into UrlOpener's shared slot and returns a reference to it.
 */
#include "tests/fakes/FakeUrlOpener.h"

FakeUrlOpener &FakeUrlOpener::install()
{
    auto fake = std::make_unique<FakeUrlOpener>();
    FakeUrlOpener &installed = *fake;
    UrlOpener::setShared(std::move(fake));
    return installed;
}
