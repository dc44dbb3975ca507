#pragma once

#include "engine/Recorder.h"
#include "platform/audio/SyntheticInput.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// A decoded audio file: its container, codec and first channel as 16-bit samples.
struct DecodedAudio {
    std::string container;  // the demuxer's name
    std::string majorBrand; // MP4 family: the ftyp brand
    std::string codec;
    int sampleRate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
};

bool decodeAudio(const std::string &path, DecodedAudio &decoded, std::string *error = nullptr);

// The largest normalised cross-correlation of b against a, over lags of b from 0 to maxLag.
double correlationPeak(const std::vector<int16_t> &a, const std::vector<int16_t> &b, size_t maxLag);
// How well a recording holds a fixture: the normalised correlation of the fixture's middle (a
// sound server may soften the first milliseconds of a stream) at the best lag, found coarsely on
// decimated signals and then sample by sample around it.
double middleMatch(const std::vector<int16_t> &fixture, const std::vector<int16_t> &recording);

// A signal with some body in the speech band (three partials), the same at every rate.
int16_t chord(int64_t index, int rate);

// A recorder's input: a synthetic signal on a virtual clock, installed for every queue made
// while it lives; counts the devices opened, and those still open.
class VirtualMicrophone {
public:
    explicit VirtualMicrophone(SyntheticInput::Signal signal);
    ~VirtualMicrophone();
    void advance(double seconds) { clock_->advance(seconds); }
    int opened() const { return *opened_; }
    // Devices opened and not yet closed.
    int open() const { return *open_; }

private:
    std::shared_ptr<VirtualClock> clock_;
    std::shared_ptr<int> opened_;
    std::shared_ptr<int> open_;
};

} // namespace test
