#pragma once

#include <memory>
#include <optional>

// The system's output volume, 0 to 1: on Linux the PulseAudio default sink's volume (also on
// PipeWire). Tests install a fake (tests/fakes) with setShared(). Main thread.
class SystemVolume {
public:
    virtual ~SystemVolume() = default;

    // The instance in use: the PulseAudio one unless another was installed.
    static SystemVolume &shared();
    static void setShared(std::unique_ptr<SystemVolume> volume);

    // None when no audio server or output device can be reached.
    virtual std::optional<float> volume() = 0;
    // Values outside 0 to 1 are clamped; false when the server could not be reached.
    virtual bool setVolume(float volume) = 0;
};
