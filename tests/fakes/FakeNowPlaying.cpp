/*
 * Makes a fresh fake the shared NowPlaying and returns a reference to it.
 */
#include "tests/fakes/FakeNowPlaying.h"

FakeNowPlaying &FakeNowPlaying::install()
{
    auto fake = std::make_unique<FakeNowPlaying>();
    FakeNowPlaying &installed = *fake;
    NowPlaying::setShared(std::move(fake));
    return installed;
}
