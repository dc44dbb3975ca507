#pragma once

#include "common/AudioFormats.h"
#include "engine/Recorder.h"

// Big-endian 16-bit PCM in an AIFF file. 44100 Hz mono; the base writes the file.
class AIFFRecorder : public Recorder {
protected:
    friend class Recorder;
    AIFFRecorder() : Recorder(AudioFormats::get(AudioFormat::Id::AIFF)) {}
};
