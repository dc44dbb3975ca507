#pragma once

#include "platform/services/SystemVolume.h"

// A system volume held in memory, for tests; it can be made unavailable.
class FakeSystemVolume : public SystemVolume {
public:
    std::optional<float> volume() override;
    bool setVolume(float volume) override;
    void setAvailable(bool available) { available_ = available; }

private:
    float volume_ = 0.5f;
    bool available_ = true;
};
