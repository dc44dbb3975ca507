#pragma once

#include "engine/Recorder.h"

// AAC (low complexity) in an ADTS stream. 44100 Hz mono; the base writes the file.
class AACRecorder : public Recorder {
public:
    std::string format() const override;

protected:
    friend class Recorder;
    AACRecorder() = default;
    void subDataFormat(AudioStreamDescription &description) const override;
    std::optional<AudioFileWriter::Type> subFileTypeID() const override;
};
