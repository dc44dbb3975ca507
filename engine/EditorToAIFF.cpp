/*
 * Gives the writer big-endian 16-bit PCM settings at the job's rate.
 */
#include "engine/EditorToAIFF.h"

std::optional<AudioSettings> EditorToAIFF::outputSettings() const
{
    return AudioSettings::linearPCM(int(sampleRate()), true);
}
