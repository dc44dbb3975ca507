#pragma once

#include <cstdint>
#include <memory>

// A plain, step-by-step phase vocoder pitch shifter with its own state: the yardstick the
// production shifter is checked against. It follows the algorithm literally (window values and
// twiddle factors computed where they are used, double precision between the single-precision
// arrays), keeps the running synthesis phases within one turn and saturates its output, like
// the production shifter.
class PitchShifterReference {
public:
    PitchShifterReference();
    ~PitchShifterReference();

    void shift(float pitchShift, int32_t sampleCount, int32_t frameSize, int32_t oversampling,
               float sampleRate, const int16_t *input, int16_t *output);
    static void fft(float *buffer, int32_t frameSize, int32_t sign);

private:
    struct State;
    std::unique_ptr<State> s_;
};
