#include "engine/PitchShifter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

// This file is built with -ffp-contract=off: every product and sum is rounded on its own, so the
// results do not depend on whether the compiler fuses multiply-adds. The work that the algorithm
// repeats identically (window values, twiddle factors, the bit-reversal order) comes from tables
// filled with the very same operations, so the tables change the speed, never a bit of the output.

namespace {

constexpr int32_t kMaxFrameSize = 8192;
constexpr int32_t kMaxBins = kMaxFrameSize / 2 + 1;
constexpr int32_t kMaxFrameBits = std::countr_zero(uint32_t(kMaxFrameSize));
constexpr double kPi = std::numbers::pi;

// The process-wide state of the one stream being shifted.
struct PitchShifterState {
    float inFifo[kMaxFrameSize];
    float outFifo[kMaxFrameSize];
    // One frame's spectrum: the real parts in the first half, the imaginary parts in the second,
    // so that the transform's butterflies run on contiguous values.
    float fftWorkspace[2 * kMaxFrameSize];
    float lastPhase[kMaxBins];
    float sumPhase[kMaxBins];
    float outputAccumulator[2 * kMaxFrameSize];
    float analysisFrequency[kMaxFrameSize];
    float analysisMagnitude[kMaxFrameSize];
    float synthesisFrequency[kMaxFrameSize];
    float synthesisMagnitude[kMaxFrameSize];
    // Bins above the highest one the pitch factor keeps are not analysed; their last spectrum
    // waits here, so their phase is at hand should a later factor keep them again.
    float previousRe[kMaxBins];
    float previousIm[kMaxBins];
    int32_t phasesKnown = 0; // bins whose lastPhase is the last frame's
    double phase[kMaxBins];  // this frame's phase of each analysed bin
    double window[kMaxFrameSize];     // the Hann window of the stream's frame size
    uint16_t reversed[kMaxFrameSize]; // bit-reversed index for the stream's frame size
    int32_t fifoPosition = 0;         // next free place in inFifo; 0 until the stream starts
    bool initialized = false;
    int32_t frameSize = 0; // of the stream the arrays hold
    int32_t oversampling = 0;
};

PitchShifterState state;

float *spectrumRe()
{
    return state.fftWorkspace;
}

float *spectrumIm()
{
    return state.fftWorkspace + kMaxFrameSize;
}

// Twiddle factors of every transform pass and the bit-reversal order, for frame sizes up to the
// largest. The pass whose butterflies span 2h values uses h factors, made by rotating (1, 0)
// step by step by the single-precision angle π / h; they depend on h alone, so one table serves
// every frame size. A table's factor is the exact value the rotation reaches at that step.
struct TransformTables {
    float twiddleRe[2][kMaxFrameSize]; // [forward, inverse][h − 1 + t]
    float twiddleIm[2][kMaxFrameSize];
    uint16_t reversed[kMaxFrameSize]; // index with its kMaxFrameBits bits in reverse order

    TransformTables()
    {
        for (int direction = 0; direction < 2; ++direction) {
            const int sign = direction == 0 ? -1 : 1;
            for (int32_t h = 1; h < kMaxFrameSize; h *= 2) {
                const float arg = float(kPi / h);
                const float wr = float(std::cos(double(arg)));
                const float wi = float(sign * std::sin(double(arg)));
                float ur = 1.0f;
                float ui = 0.0f;
                for (int32_t t = 0; t < h; ++t) {
                    twiddleRe[direction][h - 1 + t] = ur;
                    twiddleIm[direction][h - 1 + t] = ui;
                    const float rotated = ur * wr - ui * wi;
                    ui = ur * wi + ui * wr;
                    ur = rotated;
                }
            }
        }
        for (int32_t i = 0; i < kMaxFrameSize; ++i) {
            uint32_t r = 0;
            for (int32_t bit = 0; bit < kMaxFrameBits; ++bit)
                r |= ((uint32_t(i) >> bit) & 1) << (kMaxFrameBits - 1 - bit);
            reversed[i] = uint16_t(r);
        }
    }
};

const TransformTables &transformTables()
{
    static const TransformTables tables;
    return tables;
}

int frameBits(int32_t n)
{
    return std::countr_zero(uint32_t(n));
}

// Puts n complex values, `Stride` floats apart, into bit-reversed order: the first half of the
// radix-2 transform.
template<int Stride>
void reorder(float *re, float *im, int32_t n)
{
    const TransformTables &tables = transformTables();
    const int shift = kMaxFrameBits - frameBits(n);
    for (int32_t c = 1; c < n - 1; ++c) {
        const int32_t r = tables.reversed[c] >> shift;
        if (c < r) {
            std::swap(re[c * Stride], re[r * Stride]);
            std::swap(im[c * Stride], im[r * Stride]);
        }
    }
}

// One butterfly of the radix-2 transform: (a, b) becomes (a + w·b, a − w·b). The same arithmetic
// runs on single floats and, lane by lane, on vectors of four.
template<typename Value>
inline void butterfly(Value &re1, Value &im1, Value &re2, Value &im2, Value wr, Value wi)
{
    const Value tr = re2 * wr - im2 * wi;
    const Value ti = re2 * wi + im2 * wr;
    re2 = re1 - tr;
    im2 = im1 - ti;
    re1 += tr;
    im1 += ti;
}

using Float4 = float __attribute__((vector_size(16)));

Float4 load4(const float *p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store4(float *p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// One pass of butterflies over blocks of 2h values, h of them with the twiddle factors (wr, wi).
template<int Stride>
void pass(float *re, float *im, int32_t n, int32_t h, const float *wr, const float *wi)
{
    for (int32_t block = 0; block < n; block += 2 * h) {
        float *re1 = re + block * Stride;
        float *im1 = im + block * Stride;
        float *re2 = re + (block + h) * Stride;
        float *im2 = im + (block + h) * Stride;
        for (int32_t t = 0; t < h; ++t)
            butterfly(re1[t * Stride], im1[t * Stride], re2[t * Stride], im2[t * Stride], wr[t], wi[t]);
    }
}

// The same pass on split arrays, four butterflies at a time; h is a multiple of four.
void pass4(float *re, float *im, int32_t n, int32_t h, const float *wr, const float *wi)
{
    for (int32_t block = 0; block < n; block += 2 * h) {
        for (int32_t t = block; t < block + h; t += 4) {
            Float4 re1 = load4(re + t), im1 = load4(im + t);
            Float4 re2 = load4(re + t + h), im2 = load4(im + t + h);
            butterfly(re1, im1, re2, im2, load4(wr + t - block), load4(wi + t - block));
            store4(re + t, re1);
            store4(im + t, im1);
            store4(re + t + h, re2);
            store4(im + t + h, im2);
        }
    }
}

// Four of the eight lanes of two vectors.
template<int A, int B, int C, int D>
Float4 pick(Float4 x, Float4 y)
{
    return __builtin_shufflevector(x, y, A, B, C, D);
}

// The two narrowest passes on split arrays, eight values (four butterflies) at a time: a
// butterfly's two values lie H apart inside a block of 2H, so each pair of vectors is regrouped
// into their first and second values, and back after the butterflies.
template<int H>
void narrowPass4(float *re, float *im, int32_t n, const float *wr, const float *wi)
{
    static_assert(H == 1 || H == 2);
    const Float4 wr4 = H == 1 ? Float4{wr[0], wr[0], wr[0], wr[0]} : Float4{wr[0], wr[1], wr[0], wr[1]};
    const Float4 wi4 = H == 1 ? Float4{wi[0], wi[0], wi[0], wi[0]} : Float4{wi[0], wi[1], wi[0], wi[1]};
    constexpr auto first = H == 1 ? pick<0, 2, 4, 6> : pick<0, 1, 4, 5>;
    constexpr auto second = H == 1 ? pick<1, 3, 5, 7> : pick<2, 3, 6, 7>;
    constexpr auto low = H == 1 ? pick<0, 4, 1, 5> : pick<0, 1, 4, 5>;
    constexpr auto high = H == 1 ? pick<2, 6, 3, 7> : pick<2, 3, 6, 7>;
    for (int32_t c = 0; c < n; c += 8) {
        const Float4 reA = load4(re + c), reB = load4(re + c + 4);
        const Float4 imA = load4(im + c), imB = load4(im + c + 4);
        Float4 re1 = first(reA, reB), re2 = second(reA, reB);
        Float4 im1 = first(imA, imB), im2 = second(imA, imB);
        butterfly(re1, im1, re2, im2, wr4, wi4);
        store4(re + c, low(re1, re2));
        store4(re + c + 4, high(re1, re2));
        store4(im + c, low(im1, im2));
        store4(im + c + 4, high(im1, im2));
    }
}

// The butterfly passes of the radix-2 transform over n complex values in bit-reversed order whose
// real and imaginary parts lie `Stride` floats apart from one value to the next: 1 for the split
// frame, 2 for interleaved pairs. The butterflies of a pass are independent of each other, so
// on the split frame they run four at a time.
template<int Stride>
void butterflies(float *re, float *im, int32_t n, int32_t sign)
{
    const TransformTables &tables = transformTables();
    const int direction = sign < 0 ? 0 : 1;
    for (int32_t h = 1; h < n; h *= 2) {
        const float *wr = tables.twiddleRe[direction] + h - 1;
        const float *wi = tables.twiddleIm[direction] + h - 1;
        if (Stride != 1 || n < 8)
            pass<Stride>(re, im, n, h, wr, wi);
        else if (h == 1)
            narrowPass4<1>(re, im, n, wr, wi);
        else if (h == 2)
            narrowPass4<2>(re, im, n, wr, wi);
        else
            pass4(re, im, n, h, wr, wi);
    }
}

// The values every frame derives from the call's parameters.
struct Frame {
    int32_t size;    // N
    int32_t half;    // N / 2, the highest bin
    int32_t step;    // input samples between frames
    int32_t latency; // N − step: the FIFO place of the oldest output not yet handed out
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

// Brings a phase into ±π by removing whole turns: the half turns it holds, truncated, rounded
// away from zero to an even count. A phase too large to count its half turns in 32 bits (only
// absurd pitch factors make one) becomes 0. Branch-free, so that loops of it vectorise.
inline double wrapPhase(double delta)
{
    const double halfTurns = delta / kPi;
    const bool countable = std::abs(halfTurns) < 0x1p31;
    auto turns = static_cast<int32_t>(countable ? halfTurns : 0.0);
    const int32_t odd = turns & 1;
    turns += turns >= 0 ? odd : -odd;
    return countable ? delta - kPi * double(turns) : 0.0;
}

// Whether a bin moved to `target` by the pitch factor lies in the spectrum (0 to half).
bool inSpectrum(float target, int32_t half)
{
    return target >= 0.0f && target < float(half + 1);
}

// The number of bins the pitch factor keeps: those whose shifted place lies in the spectrum.
// The place grows with the bin, so they are the lowest ones.
int32_t keptBins(const Frame &f, float pitchShift)
{
    int32_t k = 0;
    while (k <= f.half && inSpectrum(float(k) * pitchShift, f.half))
        ++k;
    return k;
}

// Frequency and magnitude of each kept bin of the windowed frame's spectrum. The arctangents
// come first, in a loop of their own, so the arithmetic after them pipelines freely.
void analyse(const Frame &f, int32_t kept)
{
    const float *re = spectrumRe();
    const float *im = spectrumIm();
    for (int32_t k = state.phasesKnown; k < kept; ++k)
        state.lastPhase[k] = float(std::atan2(double(state.previousIm[k]), double(state.previousRe[k])));
    for (int32_t k = 0; k < kept; ++k)
        state.phase[k] = std::atan2(double(im[k]), double(re[k]));
    for (int32_t k = 0; k < kept; ++k) {
        const double real = re[k];
        const double imag = im[k];
        const double magnitude = 2.0 * std::sqrt(real * real + imag * imag);
        double delta = state.phase[k] - state.lastPhase[k];
        state.lastPhase[k] = float(state.phase[k]);
        delta -= k * f.expectedAdvance;
        delta = f.oversampling * wrapPhase(delta) / (2.0 * kPi);
        state.analysisFrequency[k] = float(k * f.frequencyPerBin + delta * f.frequencyPerBin);
        state.analysisMagnitude[k] = float(magnitude);
    }
    std::copy(re + kept, re + f.half + 1, state.previousRe + kept);
    std::copy(im + kept, im + f.half + 1, state.previousIm + kept);
    state.phasesKnown = kept;
}

// Moves each kept bin to the bin of its shifted frequency, in single precision; where several
// land on one bin, their magnitudes add up and the last one's frequency stays.
void shift(const Frame &f, float pitchShift, int32_t kept)
{
    std::fill_n(state.synthesisMagnitude, f.half + 1, 0.0f);
    std::fill_n(state.synthesisFrequency, f.half + 1, 0.0f);
    for (int32_t k = 0; k < kept; ++k) {
        const auto index = static_cast<int32_t>(float(k) * pitchShift);
        state.synthesisMagnitude[index] += state.analysisMagnitude[k];
        state.synthesisFrequency[index] = state.analysisFrequency[k] * pitchShift;
    }
}

// Builds the spectrum of the shifted frame from the synthesis bins, in bit-reversed order for the
// inverse transform, advancing each bin's running phase. The negative frequencies stay empty.
void synthesise(const Frame &f)
{
    for (int32_t k = 0; k <= f.half; ++k) {
        double deviation = (state.synthesisFrequency[k] - k * f.frequencyPerBin) / f.frequencyPerBin;
        deviation = 2.0 * kPi * deviation / f.oversampling + k * f.expectedAdvance;
        // Kept within one turn: a single-precision phase that grew with every frame would lose
        // its fraction within seconds and turn the output into noise.
        state.sumPhase[k] = float(wrapPhase(state.sumPhase[k] + deviation));
    }
    float *re = spectrumRe();
    float *im = spectrumIm();
    std::fill_n(re, f.size, 0.0f);
    std::fill_n(im, f.size, 0.0f);
    for (int32_t k = 0; k <= f.half; ++k) {
        // An empty bin contributes zeros whatever its phase: no sine and cosine for it.
        const double magnitude = state.synthesisMagnitude[k];
        if (magnitude == 0)
            continue;
        const double phase = state.sumPhase[k];
        re[state.reversed[k]] = float(magnitude * std::cos(phase));
        im[state.reversed[k]] = float(magnitude * std::sin(phase));
    }
}

// One analysis and synthesis step over the last N input samples.
void processFrame(const Frame &f, float pitchShift)
{
    float *re = spectrumRe();
    float *im = spectrumIm();
    // The windowed frame goes straight into bit-reversed order, ready for the butterflies.
    for (int32_t c = 0; c < f.size; ++c) {
        const int32_t k = state.reversed[c];
        re[c] = float(state.inFifo[k] * state.window[k]);
    }
    std::fill_n(im, f.size, 0.0f);
    butterflies<1>(re, im, f.size, -1);
    const int32_t kept = keptBins(f, pitchShift);
    analyse(f, kept);
    shift(f, pitchShift, kept);
    synthesise(f);
    butterflies<1>(re, im, f.size, 1);

    const double scale = double(f.half * f.oversampling);
    for (int32_t k = 0; k < f.size; ++k)
        state.outputAccumulator[k] = float(state.outputAccumulator[k] + 2.0 * state.window[k] * re[k] / scale);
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
        state.phasesKnown = kMaxBins;
        const TransformTables &tables = transformTables();
        for (int32_t k = 0; k < f.size; ++k) {
            state.window[k] = -0.5 * std::cos(2.0 * kPi * k / f.size) + 0.5;
            state.reversed[k] = tables.reversed[k] >> (kMaxFrameBits - frameBits(f.size));
        }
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
    // Runs of samples up to the next frame: all of a run's input is read before its output is
    // written, which keeps an in-place call exact.
    for (int32_t done = 0; done < sampleCount;) {
        const int32_t run = std::min(sampleCount - done, f.size - state.fifoPosition);
        float *fifoIn = state.inFifo + state.fifoPosition;
        const float *fifoOut = state.outFifo + state.fifoPosition - f.latency;
        for (int32_t i = 0; i < run; ++i)
            fifoIn[i] = input[done + i];
        for (int32_t i = 0; i < run; ++i)
            output[done + i] = toSample(fifoOut[i]);
        done += run;
        state.fifoPosition += run;
        if (state.fifoPosition == f.size) {
            state.fifoPosition = f.latency;
            processFrame(f, pitchShift);
        }
    }
}

void shiftPitchFFT(float *buffer, int32_t frameSize, int32_t sign)
{
    if (!isPowerOfTwo(frameSize) || frameSize > kMaxFrameSize)
        return;
    reorder<2>(buffer, buffer + 1, frameSize);
    butterflies<2>(buffer, buffer + 1, frameSize, sign);
}

void resetPitchShifter()
{
    state.fifoPosition = 0;
    state.initialized = false;
}
