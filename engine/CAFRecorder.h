#pragma once

#include "engine/Recorder.h"

// Apple Lossless (from 16-bit samples) in a CAF file with its magic cookie. 44100 Hz mono; the base writes the file.
class CAFRecorder : public Recorder {
public:
    std::string format() const override;

protected:
    friend class Recorder;
    CAFRecorder() = default;
    void subDataFormat(AudioStreamDescription &description) const override;
    std::optional<AudioFileWriter::Type> subFileTypeID() const override;
};
