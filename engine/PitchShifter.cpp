#include "engine/PitchShifter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

// This file is built with -ffp-contract=off: every product and sum is rounded on its own, so the
// results do not depend on whether the compiler fuses multiply-adds. The work that the algorithm
// repeats identically (window values, twiddle factors, the bit-reversal order) comes from tables
// filled with the very same operations, so the tables change the speed, never a bit of the output.
//
// The frames a call completes are worked on side by side, each in a slot of its own, by the
// calling thread and a few helper threads. Every value is computed by the same operations as
// frame after frame on one thread, and the two steps that carry values from one frame to the
// next (the running synthesis phases and the overlap-add) run in frame order, so neither the
// number of threads nor the way a stream is cut into calls changes a bit of the output.

namespace {

constexpr int32_t kMaxFrameSize = 8192;
constexpr int32_t kMaxBins = kMaxFrameSize / 2 + 1;
constexpr int32_t kMaxFrameBits = std::countr_zero(uint32_t(kMaxFrameSize));
constexpr double kPi = std::numbers::pi;
// The most frames worked on together: a call that completes more takes them in batches of this
// many, which bounds the memory of their slots (some 70 kB each at 2048 samples).
constexpr int32_t kMaxBatch = 32;
// Threads sharing a batch by default, the calling thread's included.
constexpr unsigned kDefaultThreads = 4;
// Frames whose running phases are known before helpers waiting for a synthesis are woken.
constexpr int32_t kWakeEvery = 3;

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
    int32_t latency; // N − step: the input samples a frame shares with the next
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

void toSamples(const float *values, int32_t count, int16_t *samples)
{
    for (int32_t i = 0; i < count; ++i)
        samples[i] = toSample(values[i]);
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

// Everything one frame's analysis and synthesis produce, from its spectrum to its share of the
// output.
struct FrameSlot {
    // The frame's spectrum: real and imaginary parts in arrays of their own, so that the
    // transform's butterflies run on contiguous values.
    std::vector<float> re;
    std::vector<float> im;
    std::vector<double> phase; // of each kept bin
    std::vector<float> analysisFrequency;
    std::vector<float> analysisMagnitude;
    std::vector<float> synthesisFrequency;
    std::vector<float> synthesisMagnitude;
    std::vector<double> phaseAdvance; // of each synthesis bin over one step
    std::vector<float> sumPhase;      // the running phases the frame is built with
    std::vector<double> output;       // the windowed, scaled frame the overlap-add sums

    void fit(const Frame &f)
    {
        if (re.size() == size_t(f.size))
            return;
        const auto bins = size_t(f.half + 1);
        re.assign(f.size, 0.0f);
        im.assign(f.size, 0.0f);
        phase.assign(bins, 0.0);
        analysisFrequency.assign(bins, 0.0f);
        analysisMagnitude.assign(bins, 0.0f);
        synthesisFrequency.assign(bins, 0.0f);
        synthesisMagnitude.assign(bins, 0.0f);
        phaseAdvance.assign(bins, 0.0);
        sumPhase.assign(bins, 0.0f);
        output.assign(f.size, 0.0);
    }
};

// The process-wide state of the one stream being shifted.
struct PitchShifterState {
    // The input not yet consumed: the last frame's final N − step samples, then the samples of
    // the next frame received so far. A call appends its samples and takes whole frames.
    std::vector<float> input;
    // The overlapping frames' sum from the oldest sample they have not completed; a batch of
    // frames lengthens it by their steps, and drops what they completed.
    std::vector<float> accumulator;
    float lastOutput[kMaxFrameSize]; // the step of samples the last frame completed
    float lastPhase[kMaxBins];
    float sumPhase[kMaxBins];
    // Bins above the highest one the pitch factor keeps are not analysed; their last spectrum
    // waits here, so their phase is at hand should a later factor keep them again.
    float previousRe[kMaxBins];
    float previousIm[kMaxBins];
    int32_t phasesKnown = 0;          // bins whose lastPhase is the last frame's
    double window[kMaxFrameSize];     // the Hann window of the stream's frame size
    uint16_t reversed[kMaxFrameSize]; // bit-reversed index for the stream's frame size
    bool initialized = false;
    int32_t frameSize = 0; // of the stream the arrays hold
    int32_t oversampling = 0;
    std::vector<FrameSlot> slots; // one for each frame of a batch
};

PitchShifterState state;

// Windows the N samples from `samples` on, straight into bit-reversed order, transforms them and
// takes the phase of each kept bin.
void analyse(const Frame &f, int32_t kept, const float *samples, FrameSlot &s)
{
    float *re = s.re.data();
    float *im = s.im.data();
    for (int32_t c = 0; c < f.size; ++c) {
        const int32_t k = state.reversed[c];
        re[c] = float(samples[k] * state.window[k]);
    }
    std::fill_n(im, f.size, 0.0f);
    butterflies<1>(re, im, f.size, -1);
    for (int32_t k = 0; k < kept; ++k)
        s.phase[k] = std::atan2(double(im[k]), double(re[k]));
}

// Frequency and magnitude of each kept bin, from its phase and the last frame's phase of it as
// the stream keeps it: in single precision.
template<typename Phase>
void measure(const Frame &f, int32_t kept, const Phase *lastPhase, FrameSlot &s)
{
    for (int32_t k = 0; k < kept; ++k) {
        const double real = s.re[k];
        const double imag = s.im[k];
        const double magnitude = 2.0 * std::sqrt(real * real + imag * imag);
        double delta = s.phase[k] - float(lastPhase[k]);
        delta -= k * f.expectedAdvance;
        delta = f.oversampling * wrapPhase(delta) / (2.0 * kPi);
        s.analysisFrequency[k] = float(k * f.frequencyPerBin + delta * f.frequencyPerBin);
        s.analysisMagnitude[k] = float(magnitude);
    }
}

// Moves each kept bin to the bin of its shifted frequency, in single precision; where several
// land on one bin, their magnitudes add up and the last one's frequency stays.
void shift(const Frame &f, float pitchShift, int32_t kept, FrameSlot &s)
{
    std::fill_n(s.synthesisMagnitude.data(), f.half + 1, 0.0f);
    std::fill_n(s.synthesisFrequency.data(), f.half + 1, 0.0f);
    for (int32_t k = 0; k < kept; ++k) {
        const auto index = static_cast<int32_t>(float(k) * pitchShift);
        s.synthesisMagnitude[index] += s.analysisMagnitude[k];
        s.synthesisFrequency[index] = s.analysisFrequency[k] * pitchShift;
    }
}

// How far each synthesis bin's phase advances over one step at its frequency.
void advancePhases(const Frame &f, FrameSlot &s)
{
    for (int32_t k = 0; k <= f.half; ++k) {
        const double deviation = (s.synthesisFrequency[k] - k * f.frequencyPerBin) / f.frequencyPerBin;
        s.phaseAdvance[k] = 2.0 * kPi * deviation / f.oversampling + k * f.expectedAdvance;
    }
}

// Advances the stream's running phases by the frame's: the step that takes the frames in order.
void accumulatePhases(const Frame &f, FrameSlot &s)
{
    for (int32_t k = 0; k <= f.half; ++k) {
        // Kept within one turn: a single-precision phase that grew with every frame would lose
        // its fraction within seconds and turn the output into noise.
        state.sumPhase[k] = float(wrapPhase(state.sumPhase[k] + s.phaseAdvance[k]));
        s.sumPhase[k] = state.sumPhase[k];
    }
}

// Builds the shifted frame: its spectrum from the synthesis magnitudes and running phases, in
// bit-reversed order, with the negative frequencies empty; then the inverse transform, windowed
// and scaled for the overlap-add.
void synthesise(const Frame &f, FrameSlot &s)
{
    float *re = s.re.data();
    float *im = s.im.data();
    std::fill_n(re, f.size, 0.0f);
    std::fill_n(im, f.size, 0.0f);
    for (int32_t k = 0; k <= f.half; ++k) {
        // An empty bin contributes zeros whatever its phase: no sine and cosine for it.
        const double magnitude = s.synthesisMagnitude[k];
        if (magnitude == 0)
            continue;
        const double phase = s.sumPhase[k];
        re[state.reversed[k]] = float(magnitude * std::cos(phase));
        im[state.reversed[k]] = float(magnitude * std::sin(phase));
    }
    butterflies<1>(re, im, f.size, 1);
    const double scale = double(f.half * f.oversampling);
    for (int32_t k = 0; k < f.size; ++k)
        s.output[k] = 2.0 * state.window[k] * re[k] / scale;
}

// Adds a frame to the output from `accumulator` on; frames come in order, each sum rounded.
void overlapAdd(const Frame &f, const FrameSlot &s, float *accumulator)
{
    for (int32_t k = 0; k < f.size; ++k)
        accumulator[k] = float(accumulator[k] + s.output[k]);
}

// Frames to be taken from both ends: the thread that leads a batch takes them from the end it
// needs first, helpers from the other, so that each works on what the other needs last and the
// leader seldom waits for a frame a helper is still working on.
class FrameQueue {
public:
    explicit FrameQueue(int32_t count)
        : ends_(uint64_t(count) << 32)
    {
    }

    // The first frame left, if it lies below `limit`.
    bool takeFirst(int32_t limit, int32_t &frame)
    {
        uint64_t ends = ends_.load(std::memory_order_relaxed);
        for (;;) {
            const auto first = int32_t(ends & 0xffffffffu);
            if (first >= int32_t(ends >> 32) || first >= limit)
                return false;
            if (ends_.compare_exchange_weak(ends, ends + 1, std::memory_order_relaxed)) {
                frame = first;
                return true;
            }
        }
    }

    // The last frame left.
    bool takeLast(int32_t &frame)
    {
        uint64_t ends = ends_.load(std::memory_order_relaxed);
        for (;;) {
            const auto end = int32_t(ends >> 32);
            if (int32_t(ends & 0xffffffffu) >= end)
                return false;
            if (ends_.compare_exchange_weak(ends, ends - (uint64_t(1) << 32), std::memory_order_relaxed)) {
                frame = end - 1;
                return true;
            }
        }
    }

    bool empty() const
    {
        const uint64_t ends = ends_.load(std::memory_order_relaxed);
        return int32_t(ends & 0xffffffffu) >= int32_t(ends >> 32);
    }

private:
    std::atomic<uint64_t> ends_; // the first frame left in the low half, the end in the high half
};

// The frames one call completes, in order. A frame's analysis needs only its input; its
// frequencies need its own phases and the last frame's; its running phases need the last
// frame's; its synthesis needs only its running phases; the overlap-add needs the frames in
// order. The thread that leads the batch takes the two ordered steps, and the analyses from the
// first frame on and the syntheses from the last one back while it waits; helpers take
// syntheses as they become ready and analyses from the last frame back. A frame's frequencies
// are measured by whoever finishes the second of the two analyses they need.
class Batch {
public:
    Batch(const Frame &f, float pitchShift, int32_t kept, const float *input, int32_t count, float *accumulator)
        : f_(f), pitchShift_(pitchShift), kept_(kept), input_(input), count_(count), accumulator_(accumulator),
          analyses_(count), syntheses_(count)
    {
        for (int32_t j = 0; j < count; ++j) {
            awaited_[j].store(j == 0 ? 1 : 2, std::memory_order_relaxed);
            measured_[j].store(0, std::memory_order_relaxed);
            synthesised_[j].store(0, std::memory_order_relaxed);
        }
    }

    // Returns when every frame is added to the output.
    void lead()
    {
        int32_t j = 0;
        for (int32_t next = 0; next < count_; ++next) {
            while (measured_[next].load(std::memory_order_acquire) == 0) {
                if (analyses_.takeFirst(count_, j))
                    analyse(j);
                else
                    measured_[next].wait(0, std::memory_order_acquire);
            }
            accumulatePhases(f_, state.slots[next]);
            ordered_.store(next + 1, std::memory_order_release);
            // Helpers that found nothing to do are woken for a few syntheses at a time.
            if ((next + 1) % kWakeEvery == 0 || next + 1 == count_)
                ordered_.notify_all();
        }
        for (int32_t next = 0; next < count_; ++next) {
            while (synthesised_[next].load(std::memory_order_acquire) == 0) {
                if (syntheses_.takeLast(j))
                    synthesise(j);
                else
                    synthesised_[next].wait(0, std::memory_order_acquire);
            }
            overlapAdd(f_, state.slots[next], accumulator_ + next * f_.step);
        }
    }

    // Returns when every frame's work is taken.
    void help()
    {
        for (int32_t j = 0;;) {
            const int32_t ordered = ordered_.load(std::memory_order_acquire);
            if (syntheses_.takeFirst(ordered, j))
                synthesise(j);
            else if (analyses_.takeLast(j))
                analyse(j);
            else if (syntheses_.empty())
                return;
            else
                ordered_.wait(ordered, std::memory_order_acquire);
        }
    }

private:
    void analyse(int32_t j)
    {
        FrameSlot &s = state.slots[j];
        ::analyse(f_, kept_, input_ + j * f_.step, s);
        if (j == count_ - 1) {
            std::copy(s.re.begin() + kept_, s.re.begin() + f_.half + 1, state.previousRe + kept_);
            std::copy(s.im.begin() + kept_, s.im.begin() + f_.half + 1, state.previousIm + kept_);
        }
        for (const int32_t next : {j, j + 1})
            if (next < count_ && awaited_[next].fetch_sub(1, std::memory_order_acq_rel) == 1)
                measure(next);
    }

    void measure(int32_t j)
    {
        FrameSlot &s = state.slots[j];
        if (j == 0)
            ::measure(f_, kept_, state.lastPhase, s);
        else
            ::measure(f_, kept_, state.slots[j - 1].phase.data(), s);
        shift(f_, pitchShift_, kept_, s);
        advancePhases(f_, s);
        measured_[j].store(1, std::memory_order_release);
        measured_[j].notify_all();
    }

    void synthesise(int32_t j)
    {
        ::synthesise(f_, state.slots[j]);
        synthesised_[j].store(1, std::memory_order_release);
        synthesised_[j].notify_all();
    }

    const Frame &f_;
    const float pitchShift_;
    const int32_t kept_;
    const float *const input_; // frame j reads N samples from j · step on
    const int32_t count_;
    float *const accumulator_; // frame j is added from j · step on
    FrameQueue analyses_;
    FrameQueue syntheses_;
    std::atomic<int32_t> ordered_{0}; // frames whose running phases are known
    std::array<std::atomic<int32_t>, kMaxBatch> awaited_;     // analyses a frame's frequencies wait for
    std::array<std::atomic<int32_t>, kMaxBatch> measured_;    // 1 once a frame's frequencies are known
    std::array<std::atomic<int32_t>, kMaxBatch> synthesised_; // 1 once a frame's output is ready
};

// The helper threads that join the calling thread on a batch: started with the first batch
// that has more than one frame, joined when their number changes or the process ends. A batch
// ends when its last frame is added; the helpers that worked on it leave it on their own time,
// and the next batch waits for them before it takes its place.
class Helpers {
public:
    Helpers()
        : threads_(defaultThreads())
    {
    }

    static int32_t defaultThreads()
    {
        return int32_t(std::clamp(std::thread::hardware_concurrency(), 1u, kDefaultThreads));
    }

    ~Helpers()
    {
        stop();
    }

    void setThreads(int32_t threads)
    {
        stop();
        threads_ = threads;
    }

    // Shifts `count` frames whose input starts at `input`, adding them to `accumulator`.
    void run(const Frame &f, float pitchShift, int32_t kept, const float *input, int32_t count, float *accumulator)
    {
        const bool shared = threads_ > 1 && count > 1;
        while (shared && int32_t(helpers_.size()) < threads_ - 1)
            helpers_.emplace_back([this] { serve(); });
        {
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [this] { return busy_ == 0; });
            batch_.emplace(f, pitchShift, kept, input, count, accumulator);
            open_ = shared;
            ++generation_;
        }
        if (shared)
            wake_.notify_all();
        batch_->lead();
        if (shared) {
            const std::lock_guard lock(mutex_);
            open_ = false;
        }
    }

private:
    void serve()
    {
        std::unique_lock lock(mutex_);
        uint64_t served = 0;
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (open_ && generation_ != served); });
            if (stopping_)
                return;
            served = generation_;
            ++busy_;
            lock.unlock();
            batch_->help();
            lock.lock();
            if (--busy_ == 0)
                idle_.notify_all();
        }
    }

    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread &helper : helpers_)
            helper.join();
        helpers_.clear();
        stopping_ = false;
    }

    int32_t threads_; // the calling thread's included
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Batch> batch_; // the last batch
    bool open_ = false;          // while the last batch takes helpers
    uint64_t generation_ = 0;    // of the last batch
    int32_t busy_ = 0;           // helpers working on it
    bool stopping_ = false;
};

Helpers helpers;

// Brings back the last phase of bins the last frame did not analyse and this call's factor keeps.
void recallPhases(int32_t kept)
{
    for (int32_t k = state.phasesKnown; k < kept; ++k)
        state.lastPhase[k] = float(std::atan2(double(state.previousIm[k]), double(state.previousRe[k])));
}

// Shifts `count` frames whose input starts at `input`, adding them to the accumulator, which
// they lengthen by their steps.
void processFrames(const Frame &f, float pitchShift, int32_t kept, const float *input, int32_t count)
{
    if (state.slots.size() < size_t(count))
        state.slots.resize(count);
    for (int32_t j = 0; j < count; ++j)
        state.slots[j].fit(f);
    state.accumulator.resize(size_t(count * f.step + f.size));
    helpers.run(f, pitchShift, kept, input, count, state.accumulator.data());
    const FrameSlot &last = state.slots[count - 1];
    for (int32_t k = 0; k < kept; ++k)
        state.lastPhase[k] = float(last.phase[k]);
    state.phasesKnown = kept;
}

// Keeps the step the last of `count` frames completed and drops what they completed.
void retireOutput(const Frame &f, int32_t count)
{
    const auto completed = state.accumulator.begin() + count * f.step;
    std::copy(completed - f.step, completed, state.lastOutput);
    state.accumulator.erase(state.accumulator.begin(), completed);
}

void startStream(const Frame &f)
{
    if (state.initialized && (state.frameSize != f.size || state.oversampling != f.oversampling))
        resetPitchShifter();
    if (state.initialized)
        return;
    state.input.assign(f.latency, 0.0f);
    state.accumulator.assign(f.size, 0.0f);
    std::memset(state.lastOutput, 0, sizeof state.lastOutput);
    std::memset(state.lastPhase, 0, sizeof state.lastPhase);
    std::memset(state.sumPhase, 0, sizeof state.sumPhase);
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
    // All of the input is taken before any output is written, which keeps an in-place call exact.
    const auto buffered = int32_t(state.input.size());
    state.input.resize(size_t(buffered) + size_t(sampleCount));
    std::copy_n(input, sampleCount, state.input.begin() + buffered);
    const int32_t frames = (buffered + sampleCount - f.latency) / f.step;
    // The samples before the first frame this call completes are the last frame's output.
    const int32_t before = std::min(sampleCount, f.size - buffered);
    toSamples(state.lastOutput + buffered - f.latency, before, output);
    const int32_t kept = keptBins(f, pitchShift);
    if (frames > 0)
        recallPhases(kept);
    for (int32_t first = 0; first < frames; first += kMaxBatch) {
        const int32_t count = std::min(kMaxBatch, frames - first);
        processFrames(f, pitchShift, kept, state.input.data() + first * f.step, count);
        const int32_t done = before + first * f.step;
        toSamples(state.accumulator.data(), std::min(count * f.step, sampleCount - done), output + done);
        retireOutput(f, count);
    }
    state.input.erase(state.input.begin(), state.input.begin() + frames * f.step);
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
    state.initialized = false;
}

void setPitchShifterThreads(int32_t threads)
{
    helpers.setThreads(threads == 0 ? Helpers::defaultThreads() : std::clamp(threads, 1, 64));
}
