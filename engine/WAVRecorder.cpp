/*
 * Sets up WAV recording: extension "wav", linear PCM at 44100 Hz, and the WAVE file type.
 */
#include "engine/WAVRecorder.h"

std::string WAVRecorder::format() const
{
    return "wav";
}

void WAVRecorder::subDataFormat(AudioStreamDescription &description) const
{
    description = AudioStreamDescription::linearPCM(44100);
}

std::optional<AudioFileWriter::Type> WAVRecorder::subFileTypeID() const
{
    return AudioFileWriter::Type::WAVE;
}
