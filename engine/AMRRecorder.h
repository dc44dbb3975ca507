#pragma once

#include "engine/AmrWriter.h"
#include "engine/Recorder.h"

// AMR-NB at 8000 Hz mono (4.75 kbit/s frames of 20 ms); writes its own file. Each buffer is cut
// into 160-sample frames; a rest shorter than a frame is kept for the next buffer, so the
// recording has no gaps.
class AMRRecorder : public Recorder {
public:
    std::string format() const override;

protected:
    friend class Recorder;
    AMRRecorder() = default;
    void subDataFormat(AudioStreamDescription &description) const override;
    bool subStart(std::string *error) override;
    void subStop() override;
    void subWriteAudioBuffer(const AudioInputBuffer &buffer) override;
    float subSamplingRate() const override { return rate; }

private:
    static constexpr int rate = 8000;
    AmrWriter amr_;
};
