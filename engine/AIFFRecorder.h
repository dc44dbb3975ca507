#pragma once

#include "engine/Recorder.h"

// Big-endian 16-bit PCM in an AIFF file. 44100 Hz mono; the base writes the file.
class AIFFRecorder : public Recorder {
public:
    std::string format() const override;

protected:
    friend class Recorder;
    AIFFRecorder() = default;
    void subDataFormat(AudioStreamDescription &description) const override;
    std::optional<AudioFileWriter::Type> subFileTypeID() const override;
};
