/*
 * Keeps one SystemVolume through SharedService: shared() makes the PulseAudio one on first use,
 * setShared() installs a replacement.
 */
#include "platform/services/SystemVolume.h"

#include "platform/services/PulseSystemVolume.h"
#include "platform/services/SharedService.h"

SystemVolume &SystemVolume::shared()
{
    return SharedService<SystemVolume>::get<PulseSystemVolume>();
}

void SystemVolume::setShared(std::unique_ptr<SystemVolume> volume)
{
    SharedService<SystemVolume>::set(std::move(volume));
}
