/*
 * Picks the device behind every AudioOutput::open(): the factory installed through setFactory(),
 * read under a mutex, or PulseOutput when none is set.
 */
#include "platform/audio/AudioOutput.h"

#include "platform/audio/PulseOutput.h"

#include <mutex>

namespace {

std::mutex factoryMutex;
AudioOutput::Factory installedFactory;

} // namespace

std::unique_ptr<AudioOutput> AudioOutput::open(const PcmFormat &format, std::string *error)
{
    // The factory is copied under the lock and called after it is released, so a factory that
    // itself calls setFactory() cannot deadlock on the non-recursive mutex.
    Factory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = installedFactory;
    }
    if (factory)
        return factory(format, error);
    return PulseOutput::open(format, error);
}

void AudioOutput::setFactory(Factory factory)
{
    std::lock_guard lock(factoryMutex);
    installedFactory = std::move(factory);
}
