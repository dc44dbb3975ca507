#pragma once

#include "common/AudioFormats.h"
#include "engine/Recorder.h"

// Little-endian 16-bit PCM in a WAV file. 44100 Hz mono; the base writes the file.
class WAVRecorder : public Recorder {
protected:
    friend class Recorder;
    WAVRecorder() : Recorder(AudioFormats::get(AudioFormat::Id::WAV)) {}
};
