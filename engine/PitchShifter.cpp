#include "engine/PitchShifter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

// This file is built with -ffp-contract=off: every product and sum is rounded on its own, so the
// results do not depend on whether the compiler fuses multiply-adds.

namespace {

constexpr int32_t kMaxFrameSize = 8192;
constexpr int32_t kMaxBins = kMaxFrameSize / 2 + 1;
constexpr double kPi = std::numbers::pi;

// The process-wide state of the one stream being shifted.
struct PitchShifterState {
    float inFifo[kMaxFrameSize];
    float outFifo[kMaxFrameSize];
    float fftWorkspace[2 * kMaxFrameSize];
    float lastPhase[kMaxBins];
    float sumPhase[kMaxBins];
    float outputAccumulator[2 * kMaxFrameSize];
    float analysisFrequency[kMaxFrameSize];
    float analysisMagnitude[kMaxFrameSize];
    float synthesisFrequency[kMaxFrameSize];
    float synthesisMagnitude[kMaxFrameSize];
    int32_t fifoPosition = 0; // next free place in inFifo; 0 until the stream starts
    bool initialized = false;
    int32_t frameSize = 0;    // of the stream the arrays hold
    int32_t oversampling = 0;
};

PitchShifterState state;

// The values every frame derives from the call's parameters.
struct Frame {
    int32_t size;     // N
    int32_t half;     // N / 2, the highest bin
    int32_t step;     // input samples between frames
    int32_t latency;  // N − step: the FIFO place of the oldest output not yet handed out
    int32_t oversampling;
    double frequencyPerBin;
    double expectedAdvance; // phase advance of a bin's centre frequency over one step

    Frame(int32_t frameSize, int32_t osamp, float sampleRate)
        : size(frameSize), half(frameSize / 2), step(frameSize / osamp), latency(frameSize - step),
          oversampling(osamp), frequencyPerBin(double(sampleRate) / frameSize),
          expectedAdvance(2.0 * kPi * step / frameSize)
    {
    }
};

bool isPowerOfTwo(int32_t n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

bool validParameters(int32_t frameSize, int32_t oversampling, float sampleRate)
{
    return isPowerOfTwo(frameSize) && frameSize >= 2 && frameSize <= kMaxFrameSize && oversampling >= 1
        && oversampling <= frameSize && std::isfinite(sampleRate) && sampleRate > 0;
}

double hann(int32_t k, int32_t size)
{
    return -0.5 * std::cos(2.0 * kPi * k / size) + 0.5;
}

// Truncates toward zero, saturating at the 16-bit range instead of wrapping: a wrapped sample
// would be a full-scale click.
int16_t toSample(float value)
{
    if (value >= 32767.0f)
        return INT16_MAX;
    if (value <= -32768.0f)
        return INT16_MIN;
    return static_cast<int16_t>(value);
}

// Brings a phase difference into ±π by removing whole turns.
double wrapPhase(double delta)
{
    auto turns = static_cast<int64_t>(delta / kPi);
    if (turns >= 0)
        turns += turns & 1;
    else
        turns -= turns & 1;
    return delta - kPi * double(turns);
}

// Frequency and magnitude of each bin of the windowed frame in fftWorkspace.
void analyse(const Frame &f)
{
    const float *spectrum = state.fftWorkspace;
    for (int32_t k = 0; k <= f.half; ++k) {
        const double re = spectrum[2 * k];
        const double im = spectrum[2 * k + 1];
        const double magnitude = 2.0 * std::sqrt(re * re + im * im);
        const double phase = std::atan2(im, re);
        double delta = phase - state.lastPhase[k];
        state.lastPhase[k] = float(phase);
        delta -= k * f.expectedAdvance;
        delta = f.oversampling * wrapPhase(delta) / (2.0 * kPi);
        state.analysisFrequency[k] = float(k * f.frequencyPerBin + delta * f.frequencyPerBin);
        state.analysisMagnitude[k] = float(magnitude);
    }
}

// Moves each analysed bin to the bin of its shifted frequency, in single precision. Bins that
// land above the highest bin (or below the lowest, for a negative factor) are dropped.
void shift(const Frame &f, float pitchShift)
{
    std::fill_n(state.synthesisMagnitude, f.size, 0.0f);
    std::fill_n(state.synthesisFrequency, f.size, 0.0f);
    for (int32_t k = 0; k <= f.half; ++k) {
        const float target = float(k) * pitchShift;
        if (!(target >= 0.0f && target < float(f.half + 1)))
            continue;
        const auto index = static_cast<int32_t>(target);
        state.synthesisMagnitude[index] += state.analysisMagnitude[k];
        state.synthesisFrequency[index] = state.analysisFrequency[k] * pitchShift;
    }
}

// Builds the spectrum of the shifted frame in fftWorkspace from the synthesis bins, advancing
// each bin's running phase.
void synthesise(const Frame &f)
{
    float *spectrum = state.fftWorkspace;
    for (int32_t k = 0; k <= f.half; ++k) {
        double deviation = (state.synthesisFrequency[k] - k * f.frequencyPerBin) / f.frequencyPerBin;
        deviation = 2.0 * kPi * deviation / f.oversampling + k * f.expectedAdvance;
        // Kept within one turn: a single-precision phase that grew with every frame would lose
        // its fraction within seconds and turn the output into noise.
        state.sumPhase[k] = float(wrapPhase(state.sumPhase[k] + deviation));
        const double phase = state.sumPhase[k];
        const double magnitude = state.synthesisMagnitude[k];
        spectrum[2 * k] = float(magnitude * std::cos(phase));
        spectrum[2 * k + 1] = float(magnitude * std::sin(phase));
    }
    std::fill(spectrum + f.size + 2, spectrum + 2 * f.size, 0.0f);
}

// One analysis and synthesis step over the last N input samples.
void processFrame(const Frame &f, float pitchShift)
{
    for (int32_t k = 0; k < f.size; ++k) {
        state.fftWorkspace[2 * k] = float(state.inFifo[k] * hann(k, f.size));
        state.fftWorkspace[2 * k + 1] = 0.0f;
    }
    shiftPitchFFT(state.fftWorkspace, f.size, -1);
    analyse(f);
    shift(f, pitchShift);
    synthesise(f);
    shiftPitchFFT(state.fftWorkspace, f.size, 1);

    const double scale = double(f.half * f.oversampling);
    for (int32_t k = 0; k < f.size; ++k)
        state.outputAccumulator[k] = float(state.outputAccumulator[k] + 2.0 * hann(k, f.size) * state.fftWorkspace[2 * k] / scale);
    std::copy_n(state.outputAccumulator, f.step, state.outFifo);
    std::memmove(state.outputAccumulator, state.outputAccumulator + f.step, f.size * sizeof(float));
    std::memmove(state.inFifo, state.inFifo + f.step, f.latency * sizeof(float));
}

void startStream(const Frame &f)
{
    if (state.initialized && (state.frameSize != f.size || state.oversampling != f.oversampling))
        resetPitchShifter();
    if (state.fifoPosition == 0)
        state.fifoPosition = f.latency;
    if (!state.initialized) {
        std::memset(state.inFifo, 0, sizeof state.inFifo);
        std::memset(state.outFifo, 0, sizeof state.outFifo);
        std::memset(state.fftWorkspace, 0, sizeof state.fftWorkspace);
        std::memset(state.lastPhase, 0, sizeof state.lastPhase);
        std::memset(state.sumPhase, 0, sizeof state.sumPhase);
        std::memset(state.outputAccumulator, 0, sizeof state.outputAccumulator);
        std::memset(state.analysisFrequency, 0, sizeof state.analysisFrequency);
        std::memset(state.analysisMagnitude, 0, sizeof state.analysisMagnitude);
        std::memset(state.synthesisFrequency, 0, sizeof state.synthesisFrequency);
        std::memset(state.synthesisMagnitude, 0, sizeof state.synthesisMagnitude);
        state.initialized = true;
        state.frameSize = f.size;
        state.oversampling = f.oversampling;
    }
}

} // namespace

void shiftPitch(float pitchShift, int32_t sampleCount, int32_t frameSize, int32_t oversampling,
                float sampleRate, const int16_t *input, int16_t *output)
{
    if (sampleCount <= 0)
        return;
    if (!validParameters(frameSize, oversampling, sampleRate)) {
        if (input != output)
            std::memmove(output, input, size_t(sampleCount) * sizeof(int16_t));
        return;
    }
    const Frame f(frameSize, oversampling, sampleRate);
    startStream(f);
    for (int32_t i = 0; i < sampleCount; ++i) {
        state.inFifo[state.fifoPosition] = input[i];
        output[i] = toSample(state.outFifo[state.fifoPosition - f.latency]);
        if (++state.fifoPosition >= f.size) {
            state.fifoPosition = f.latency;
            processFrame(f, pitchShift);
        }
    }
}

void shiftPitchFFT(float *buffer, int32_t frameSize, int32_t sign)
{
    if (!isPowerOfTwo(frameSize))
        return;
    const int32_t length = 2 * frameSize;
    for (int32_t i = 2; i < length - 2; i += 2) {
        int32_t j = 0;
        for (int32_t bit = 2; bit < length; bit <<= 1) {
            if (i & bit)
                ++j;
            j <<= 1;
        }
        if (i < j) {
            std::swap(buffer[i], buffer[j]);
            std::swap(buffer[i + 1], buffer[j + 1]);
        }
    }
    const auto passes = static_cast<int32_t>(std::log(double(frameSize)) / std::log(2.0) + 0.5);
    for (int32_t pass = 0, le = 2; pass < passes; ++pass) {
        le <<= 1;
        const int32_t le2 = le >> 1;
        float ur = 1.0f;
        float ui = 0.0f;
        const float arg = float(kPi / (le2 >> 1));
        const float wr = float(std::cos(double(arg)));
        const float wi = float(sign * std::sin(double(arg)));
        for (int32_t j = 0; j < le2; j += 2) {
            for (int32_t i = j; i < length; i += le) {
                float *p1 = buffer + i;
                float *p2 = p1 + le2;
                const float tr = p2[0] * ur - p2[1] * ui;
                const float ti = p2[0] * ui + p2[1] * ur;
                p2[0] = p1[0] - tr;
                p2[1] = p1[1] - ti;
                p1[0] += tr;
                p1[1] += ti;
            }
            const float rotated = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = rotated;
        }
    }
}

void resetPitchShifter()
{
    state.fifoPosition = 0;
    state.initialized = false;
}
