#include "engine/EditorToWAV.h"

std::optional<AudioSettings> EditorToWAV::outputSettings() const
{
    return AudioSettings{AudioSettings::Format::LinearPCM, int(sampleRate()), 0, false};
}
