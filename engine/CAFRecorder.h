#pragma once

#include "common/AudioFormats.h"
#include "engine/Recorder.h"

// Apple Lossless (from 16-bit samples) in a CAF file with its magic cookie. 44100 Hz mono; the base writes the file.
class CAFRecorder : public Recorder {
protected:
    friend class Recorder;
    CAFRecorder() : Recorder(AudioFormats::get(AudioFormat::Id::CAF)) {}
};
