/*
 * Gives the writer little-endian 16-bit PCM settings at the job's rate.
 */
#include "engine/EditorToWAV.h"

std::optional<AudioSettings> EditorToWAV::outputSettings() const
{
    return AudioSettings::linearPCM(int(sampleRate()), false);
}
