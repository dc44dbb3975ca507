#include "platform/services/SystemVolume.h"

#include "platform/services/PulseSystemVolume.h"

namespace {
std::unique_ptr<SystemVolume> &instance()
{
    static std::unique_ptr<SystemVolume> volume;
    return volume;
}
} // namespace

SystemVolume &SystemVolume::shared()
{
    auto &volume = instance();
    if (!volume)
        volume = std::make_unique<PulseSystemVolume>();
    return *volume;
}

void SystemVolume::setShared(std::unique_ptr<SystemVolume> volume)
{
    instance() = std::move(volume);
}
