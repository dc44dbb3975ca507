/*
 * Gives the Recorder base the extension "caf", a CAF file type and an Apple Lossless description
 * at 44100 Hz from 16-bit source data.
 */
#include "engine/CAFRecorder.h"

std::string CAFRecorder::format() const
{
    return "caf";
}

void CAFRecorder::subDataFormat(AudioStreamDescription &description) const
{
    description = AudioStreamDescription::coded(44100, AudioFormatID::AppleLossless, AudioFormatFlags::alac16BitSourceData, 4096);
}

std::optional<AudioFileWriter::Type> CAFRecorder::subFileTypeID() const
{
    return AudioFileWriter::Type::CAF;
}
