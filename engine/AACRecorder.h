#pragma once

#include "common/AudioFormats.h"
#include "engine/Recorder.h"

// AAC (low complexity) in an ADTS stream. 44100 Hz mono; the base writes the file.
class AACRecorder : public Recorder {
protected:
    friend class Recorder;
    AACRecorder() : AACRecorder(AudioFormats::get(AudioFormat::Id::AAC)) {}
    // The same AAC stream in another container.
    explicit AACRecorder(const AudioFormat &container) : Recorder(container) {}
};
