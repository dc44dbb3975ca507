#pragma once

#include "common/AudioFormats.h"
#include "engine/AmrWriter.h"
#include "engine/Recorder.h"

// AMR-NB at 8000 Hz mono (4.75 kbit/s frames of 20 ms), through an encoder of its own that the
// base feeds. Each buffer is cut into 160-sample frames; a rest shorter than a frame is kept for
// the next buffer, so the recording has no gaps.
class AMRRecorder : public Recorder {
protected:
    friend class Recorder;
    AMRRecorder() : Recorder(AudioFormats::get(AudioFormat::Id::AMR)) {}
    bool subStart(std::string *error) override;
    float subSamplingRate() const override { return float(audioFormat().recordingRate); }

private:
    AmrWriter amr_;
};
