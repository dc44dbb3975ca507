/*
 * Requests AAC for MPEG-4 with a bit rate equal to the sample rate.
 */
#include "engine/EditorToMP4.h"

std::optional<AudioSettings> EditorToMP4::outputSettings() const
{
    return AudioSettings::aac(int(sampleRate()), int(sampleRate()));
}
