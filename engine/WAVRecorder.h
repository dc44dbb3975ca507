#pragma once

#include "engine/Recorder.h"

// Little-endian 16-bit PCM in a WAV file. 44100 Hz mono; the base writes the file.
class WAVRecorder : public Recorder {
public:
    std::string format() const override;

protected:
    friend class Recorder;
    WAVRecorder() = default;
    void subDataFormat(AudioStreamDescription &description) const override;
    std::optional<AudioFileWriter::Type> subFileTypeID() const override;
};
