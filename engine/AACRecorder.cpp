/*
 * Gives the AAC recording its format name "aac", its 44100 Hz low-complexity AAC stream
 * description, and the ADTS file type the base writes.
 */
#include "engine/AACRecorder.h"

std::string AACRecorder::format() const
{
    return "aac";
}

void AACRecorder::subDataFormat(AudioStreamDescription &description) const
{
    description = AudioStreamDescription::coded(44100, AudioFormatID::MPEG4AAC, AudioFormatFlags::aacLowComplexity, 1024);
}

std::optional<AudioFileWriter::Type> AACRecorder::subFileTypeID() const
{
    return AudioFileWriter::Type::ADTS;
}
