#pragma once

#include "platform/services/SystemVolume.h"

#include <string>

// The default sink's volume on the PulseAudio server of the session ($PULSE_SERVER or the
// user's own). Each call opens a short-lived connection, so the app holds no audio server
// connection while nobody asks for the volume; a call gives up after two seconds without an
// answer from the server.
class PulseSystemVolume : public SystemVolume {
public:
    std::optional<float> volume() override;
    bool setVolume(float volume) override;
};
