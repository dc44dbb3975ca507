#pragma once

#include <atomic>

#include "engine/ToMp3.h"

// Converts an AMR-NB recording to MP3 at 8000 Hz: decodes 200 ms (10 frames) at a time and
// encodes each chunk as 1600 samples, so a recording whose frame count is not a multiple of 10
// ends with silence up to the next 200 ms. A file without the AMR header ends with error();
// bytes after the last whole frame are ignored. See ToMp3 for the job's flags and threads.
class AmrToMp3 : public ToMp3 {
public:
    AmrToMp3() = default;

    // The length of the source in whole seconds, known once the conversion has opened it.
    double duration() const { return duration_; }
    // The read position in the source, in seconds.
    double currentTime() const { return currentTime_; }

protected:
    void convertThread(const std::string &path) override;

private:
    std::atomic<double> duration_ = 0;
    std::atomic<double> currentTime_ = 0;
};
