/*
 * Gives the AIFF recording its format name "aiff", its 44100 Hz linear PCM description, and the
 * AIFF file type the base writes.
 */
#include "engine/AIFFRecorder.h"

std::string AIFFRecorder::format() const
{
    return "aiff";
}

void AIFFRecorder::subDataFormat(AudioStreamDescription &description) const
{
    description = AudioStreamDescription::linearPCM(44100, true);
}

std::optional<AudioFileWriter::Type> AIFFRecorder::subFileTypeID() const
{
    return AudioFileWriter::Type::AIFF;
}
