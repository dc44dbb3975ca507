#pragma once

#include "engine/AACRecorder.h"

// The AAC stream of AACRecorder in an MP4 file. 44100 Hz mono; the base writes the file.
class MP4Recorder : public AACRecorder {
protected:
    friend class Recorder;
    MP4Recorder() : AACRecorder(AudioFormats::get(AudioFormat::Id::MP4)) {}
};
