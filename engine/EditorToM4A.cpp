/*
 * Requests AAC with a bit rate equal to the sample rate.
 */
#include "engine/EditorToM4A.h"

std::optional<AudioSettings> EditorToM4A::outputSettings() const
{
    return AudioSettings::aac(int(sampleRate()), int(sampleRate()));
}
