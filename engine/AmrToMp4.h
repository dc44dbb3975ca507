#pragma once

#include "engine/AmrReader.h"
#include "engine/ToMp4.h"

#include <atomic>

// Makes a movie of an AMR-NB recording, decoding it itself: its audio as AAC at 8000 Hz and
// 8000 bit/s. The decoded frames follow each other without gaps, each chunk placed after the
// frames before it. A file without the AMR header ends with error() and nothing read; a
// recording without frames gives a movie of the picture alone. See ToMp4 for the job.
class AmrToMp4 : public ToMp4 {
public:
    AmrToMp4() = default;

    // The length of the source in whole seconds, known once the conversion has opened it.
    double duration() const { return duration_; }
    // The read position in the source, in seconds.
    double currentTime() const { return currentTime_; }

protected:
    bool convertWithUrlThread(const std::string &path) override;
    AudioSettings audioSettings() const override;
    bool writeAudio(AssetWriter &writer) override;

private:
    AmrReader reader_;
    std::atomic<double> duration_ = 0;
    std::atomic<double> currentTime_ = 0;
};
