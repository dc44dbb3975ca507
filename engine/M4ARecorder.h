#pragma once

#include "engine/AACRecorder.h"

// The AAC stream of AACRecorder in an M4A file. 44100 Hz mono; the base writes the file.
class M4ARecorder : public AACRecorder {
public:
    std::string format() const override;

protected:
    friend class Recorder;
    M4ARecorder() = default;
    std::optional<AudioFileWriter::Type> subFileTypeID() const override;
};
