#pragma once

#include <cstdint>
#include <memory>

// Pitch shifting of 16-bit mono audio by a short-time Fourier transform phase vocoder.
//
// A shifter keeps the state of one stream, so consecutive blocks handed to shiftPitch are
// processed as one continuous signal; the job that shifts a stream owns its shifter. Calls on one
// shifter come from one thread at a time. The frames a call completes may be shared with a few
// helper threads of the shifter's own; the output is the same to the bit whatever their number
// and however the stream is cut into calls.
//
// The editor makes a shifter for a voice-change job before its first block and then calls, for
// every few blocks read (joined into one, Editor::kBuffersPerShift of them):
//     shifter.shiftPitch(pitchShift, sampleCount, 2048, 4, sampleRate, samples, samples);
class PitchShifter {
public:
    // threads: how many threads share the frames of a call, the calling thread's included; 0
    // chooses by the processors that the machine's load leaves idle when the shifter is made
    // (1 on a busy machine, at most 4).
    explicit PitchShifter(int32_t threads = 0);
    ~PitchShifter();
    PitchShifter(const PitchShifter &) = delete;
    PitchShifter &operator=(const PitchShifter &) = delete;

    // Shifts the pitch of sampleCount samples by pitchShift (2.0 is an octave up, 0.5 an octave
    // down) while keeping their length. What a factor moves above half the sample rate is
    // dropped: 1.5 loses the top third of the spectrum.
    //
    // frameSize is the transform length N, a power of two from 2 to 8192; oversampling O (1 to N)
    // is the number of frames overlapping each sample, so a frame is processed for every N / O
    // input samples. The output lags the input by one frame, N samples: a new stream hands out
    // N samples of silence (the first N / O exactly zero, the rest all but zero) and then the
    // shifted signal from its start; the last N samples of a stream stay inside the shifter.
    // Output samples are truncated toward zero and saturate at the 16-bit range.
    //
    // input and output are either the same buffer or do not overlap.
    // The state belongs to one frame size and oversampling: a call with other values starts a
    // new stream from silence. A call whose frameSize, oversampling or sampleRate is out of range
    // copies the input unchanged and leaves the state alone.
    void shiftPitch(float pitchShift, int32_t sampleCount, int32_t frameSize, int32_t oversampling,
                    float sampleRate, const int16_t *input, int16_t *output);

    // Forgets the stream: the next shiftPitch starts from silence, whatever the previous one left.
    void resetPitchShifter();

    int32_t threads() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// In-place complex transform of frameSize interleaved (real, imaginary) pairs: sign −1 is the
// forward transform, +1 the inverse. Neither direction is normalised, so a forward and an inverse
// transform scale the signal by frameSize. frameSize must be a power of two up to 8192, the
// largest frame; other sizes leave the buffer unchanged. Iterative radix-2 with single-precision
// twiddle factors.
void shiftPitchFFT(float *buffer, int32_t frameSize, int32_t sign);
