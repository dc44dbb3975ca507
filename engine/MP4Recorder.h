#pragma once

#include "engine/AACRecorder.h"

// The AAC stream of AACRecorder in an MP4 file. 44100 Hz mono; the base writes the file.
class MP4Recorder : public AACRecorder {
public:
    std::string format() const override;

protected:
    friend class Recorder;
    MP4Recorder() = default;
    std::optional<AudioFileWriter::Type> subFileTypeID() const override;
};
