/*
 * Gives the writer Apple Lossless settings at the job's rate.
 */
#include "engine/EditorToCAF.h"

std::optional<AudioSettings> EditorToCAF::outputSettings() const
{
    return AudioSettings::appleLossless(int(sampleRate()));
}
