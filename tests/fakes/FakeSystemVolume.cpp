/*
 * While unavailable, reads give none and writes fail without touching the stored volume.
 */
#include "tests/fakes/FakeSystemVolume.h"

#include <algorithm>

std::optional<float> FakeSystemVolume::volume()
{
    if (!available_)
        return std::nullopt;
    return volume_;
}

bool FakeSystemVolume::setVolume(float volume)
{
    if (!available_)
        return false;
    // Out-of-range requests are clamped and still succeed, e.g. setVolume(1.5f) stores 1.0.
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    return true;
}
