#include "engine/PitchShifter.h"

#include "engine/VectorMath.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <numbers>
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
//
// atan2, cos and sin come from the C library's vector routines where every value within their
// error bound leads to the same single-precision result, and from the scalar routines where it
// might not, so they too change the speed, never a bit of the output.

namespace {

// The loops over a frame's values are compiled twice, for processors with AVX2 (four doubles at
// a time) and for any x86-64 one, and the program takes the one for its processor when it
// loads. Both run the same operations in the same order, so both give the same bits. Not in a
// build with a sanitizer, whose runtime is not ready yet when the choice is made.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define FRAME_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define FRAME_LOOP
#endif

constexpr int32_t kMaxFrameSize = 8192;
constexpr int32_t kMaxBins = kMaxFrameSize / 2 + 1;
constexpr int32_t kMaxFrameBits = std::countr_zero(uint32_t(kMaxFrameSize));
constexpr double kPi = std::numbers::pi;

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
// runs on single floats and, lane by lane, on vectors.
template<typename Value>
inline void butterfly(Value &re1, Value &im1, Value &re2, Value &im2, const Value &wr, const Value &wi)
{
    const Value tr = re2 * wr - im2 * wi;
    const Value ti = re2 * wi + im2 * wr;
    re2 = re1 - tr;
    im2 = im1 - ti;
    re1 += tr;
    im1 += ti;
}

using Float4 = float __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));

// The passes are inlined into the transform, so that they are compiled for its processor.
#define TRANSFORM_PASS [[gnu::always_inline]] inline

// Vectors pass by reference: the 32-byte ones have no register convention without AVX.
template<typename Vector>
TRANSFORM_PASS void load(Vector &v, const float *p)
{
    std::memcpy(&v, p, sizeof v);
}

template<typename Vector>
TRANSFORM_PASS void store(float *p, const Vector &v)
{
    std::memcpy(p, &v, sizeof v);
}

// One pass of butterflies over blocks of 2h values, h of them with the twiddle factors (wr, wi).
template<int Stride>
TRANSFORM_PASS void pass(float *re, float *im, int32_t n, int32_t h, const float *wr, const float *wi)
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

// The same pass on split arrays, a vector of butterflies at a time; h is a multiple of the
// vector's width.
template<typename Vector>
TRANSFORM_PASS void vectorPass(float *re, float *im, int32_t n, int32_t h, const float *wr, const float *wi)
{
    constexpr int32_t width = sizeof(Vector) / sizeof(float);
    for (int32_t block = 0; block < n; block += 2 * h) {
        for (int32_t t = block; t < block + h; t += width) {
            Vector re1, im1, re2, im2, wr1, wi1;
            load(re1, re + t);
            load(im1, im + t);
            load(re2, re + t + h);
            load(im2, im + t + h);
            load(wr1, wr + t - block);
            load(wi1, wi + t - block);
            butterfly(re1, im1, re2, im2, wr1, wi1);
            store(re + t, re1);
            store(im + t, im1);
            store(re + t + h, re2);
            store(im + t + h, im2);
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
TRANSFORM_PASS void narrowPass4(float *re, float *im, int32_t n, const float *wr, const float *wi)
{
    static_assert(H == 1 || H == 2);
    const Float4 wr4 = H == 1 ? Float4{wr[0], wr[0], wr[0], wr[0]} : Float4{wr[0], wr[1], wr[0], wr[1]};
    const Float4 wi4 = H == 1 ? Float4{wi[0], wi[0], wi[0], wi[0]} : Float4{wi[0], wi[1], wi[0], wi[1]};
    constexpr auto first = H == 1 ? pick<0, 2, 4, 6> : pick<0, 1, 4, 5>;
    constexpr auto second = H == 1 ? pick<1, 3, 5, 7> : pick<2, 3, 6, 7>;
    constexpr auto low = H == 1 ? pick<0, 4, 1, 5> : pick<0, 1, 4, 5>;
    constexpr auto high = H == 1 ? pick<2, 6, 3, 7> : pick<2, 3, 6, 7>;
    for (int32_t c = 0; c < n; c += 8) {
        Float4 reA, reB, imA, imB;
        load(reA, re + c);
        load(reB, re + c + 4);
        load(imA, im + c);
        load(imB, im + c + 4);
        Float4 re1 = first(reA, reB), re2 = second(reA, reB);
        Float4 im1 = first(imA, imB), im2 = second(imA, imB);
        butterfly(re1, im1, re2, im2, wr4, wi4);
        store(re + c, low(re1, re2));
        store(re + c + 4, high(re1, re2));
        store(im + c, low(im1, im2));
        store(im + c + 4, high(im1, im2));
    }
}

// The butterfly passes of the radix-2 transform over n complex values in bit-reversed order whose
// real and imaginary parts lie `Stride` floats apart from one value to the next: 1 for the split
// frame, 2 for interleaved pairs. The butterflies of a pass are independent of each other, so
// on the split frame they run four at a time, eight in the wider passes.
template<int Stride>
FRAME_LOOP void butterflies(float *re, float *im, int32_t n, int32_t sign)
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
        else if (h == 4)
            vectorPass<Float4>(re, im, n, h, wr, wi);
        else
            vectorPass<Float8>(re, im, n, h, wr, wi);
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
// away from zero to an even count (`turns`). A phase too large to count its half turns in 32 bits
// (only absurd pitch factors make one) becomes 0, with infinite turns. Branch-free, in doubles
// alone (every count is a whole number well inside their exact range), so that loops of it
// vectorise.
struct WrappedPhase {
    double value;
    double turns;
};

inline WrappedPhase wrap(double delta)
{
    const double halfTurns = delta / kPi;
    const bool countable = std::abs(halfTurns) < 0x1p31;
    const double whole = countable ? std::trunc(halfTurns) : 0.0;
    const double odd = whole - 2.0 * std::trunc(whole * 0.5); // −1, 0 or 1, with the sign of whole
    const double turns = whole + odd;
    return {countable ? delta - kPi * turns : 0.0, countable ? turns : INFINITY};
}

inline double wrapPhase(double delta)
{
    return wrap(delta).value;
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
    // The phase of each kept bin: atan2 by the vector routine, within its error bound of the
    // scalar routine's result and rounding to the same float.
    std::vector<double> phase;
    std::vector<float> analysisFrequency;
    std::vector<float> analysisMagnitude;
    std::vector<float> synthesisFrequency;
    std::vector<float> synthesisMagnitude;
    std::vector<double> phaseAdvance; // of each synthesis bin over one step
    std::vector<float> sumPhase;      // the running phases the frame is built with
    std::vector<double> cosine;       // of the running phases, by the vector routine
    std::vector<double> sine;
    std::vector<double> output; // the windowed, scaled frame the overlap-add sums
    std::vector<float> binRe; // each synthesis bin's value before it goes to its bit-reversed place
    std::vector<float> binIm;
    std::vector<uint8_t> unsure; // bins whose vector routine's result does not settle the outcome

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
        cosine.assign(bins, 0.0);
        sine.assign(bins, 0.0);
        output.assign(f.size, 0.0);
        binRe.assign(bins, 0.0f);
        binIm.assign(bins, 0.0f);
        unsure.assign(bins, 0);
    }
};

// A bin's true frequency from its phase now and one step before, in single precision, and the
// turns removed on the way. For a fixed number of turns it never decreases as the phase grows.
struct BinFrequency {
    float frequency;
    double turns;

    bool operator==(const BinFrequency &) const = default;
};

inline BinFrequency binFrequency(const Frame &f, int32_t k, double phase, float lastPhase)
{
    double delta = phase - lastPhase;
    delta -= k * f.expectedAdvance;
    const WrappedPhase wrapped = wrap(delta);
    const double deviation = f.oversampling * wrapped.value / (2.0 * kPi);
    return {float(k * f.frequencyPerBin + deviation * f.frequencyPerBin), wrapped.turns};
}

// magnitude × cos or sin of a phase, rounded to float, from the vector routine's approximation
// of cos or sin where that is sure (the product grows with the value, as magnitude is never
// negative), else from the scalar routine.
template<typename Scalar>
float scaledByPhase(double magnitude, double approximation, double phase, Scalar scalar)
{
    return vectormath::exactOutcome(approximation, [magnitude](double value) { return float(magnitude * value); },
                                    [&] { return scalar(phase); });
}

// Runs a task over an index range on the calling thread and on helper threads that wait,
// asleep, for the next range: each index is taken by one thread, and run() returns when every
// index has run. With no helpers the calling thread runs them all in order.
class ForkJoin {
public:
    using Task = std::function<void(int32_t)>;

    explicit ForkJoin(int32_t helpers)
    {
        for (int32_t i = 0; i < helpers; ++i)
            threads_.emplace_back([this] { serve(); });
    }

    ~ForkJoin()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread &thread : threads_)
            thread.join();
    }

    int32_t threads() const { return int32_t(threads_.size()) + 1; }

    void run(int32_t count, const Task &task)
    {
        if (threads_.empty() || count < 2) {
            for (int32_t i = 0; i < count; ++i)
                task(i);
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            task_ = &task;
            count_ = count;
            next_ = 0;
            ++round_;
        }
        wake_.notify_all();
        work();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        task_ = nullptr; // a helper waking late finds nothing to join
    }

private:
    // Takes indices until none is left.
    void work()
    {
        for (int32_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;)
            (*task_)(i);
    }

    void serve()
    {
        uint64_t served = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (task_ && round_ != served); });
            if (stopping_)
                return;
            served = round_;
            ++busy_;
            lock.unlock();
            work();
            lock.lock();
            if (--busy_ == 0)
                done_.notify_one();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const Task *task_ = nullptr; // of the round running, while it runs
    int32_t count_ = 0;
    std::atomic<int32_t> next_{0};
    uint64_t round_ = 0;
    int32_t busy_ = 0; // helpers working on the round
    bool stopping_ = false;
};

// Threads for a new shifter: the calling thread, and a helper for each processor that the
// machine's load leaves idle besides two for the job's reading and writing, at most three. On a
// busy machine helpers would only take turns with the calling thread and cost their hand-overs.
int32_t threadsForIdleProcessors()
{
    double load = 0;
    if (getloadavg(&load, 1) != 1)
        return 1;
    const int idle = int(std::thread::hardware_concurrency()) - int(std::ceil(load)) - 2;
    return 1 + std::clamp(idle, 0, 3);
}

// The most frames worked on together: a call that completes more takes them in batches of this
// many, which bounds the memory of their slots (some 80 kB each at 2048 samples).
constexpr int32_t kMaxBatch = 32;

} // namespace

struct PitchShifter::State {
    explicit State(int32_t threads)
        : team(threads - 1), lastAnalysed(std::make_unique<std::atomic<int32_t>[]>(size_t(threads)))
    {
    }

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
    ForkJoin team;
    // Hand-overs between the runs of a batch: whether each run's last frame is analysed, and how
    // many runs have advanced the running phases.
    std::unique_ptr<std::atomic<int32_t>[]> lastAnalysed;
    std::atomic<int32_t> advancedRuns{0};

    void startStream(const Frame &f);
    void recallPhases(int32_t kept);
    void processFrames(const Frame &f, float pitchShift, int32_t kept, const float *samples, int32_t count);
    void retireOutput(const Frame &f, int32_t count);

    // The steps of one frame, in their order.
    void analyse(const Frame &f, int32_t kept, const float *samples, FrameSlot &s) const;
    template<typename Phase>
    void measure(const Frame &f, int32_t kept, const Phase *lastPhases, FrameSlot &s) const;
    void shift(const Frame &f, float pitchShift, int32_t kept, FrameSlot &s) const;
    void advancePhases(const Frame &f, FrameSlot &s) const;
    void accumulatePhases(const Frame &f, FrameSlot &s);
    void synthesise(const Frame &f, FrameSlot &s) const;
    void overlapAdd(const Frame &f, const FrameSlot &s, float *sum) const;
};

// Whether the float rounding of a scalar routine's result might differ from that of the vector
// routine's `results`: whether the ends of their error bounds round to different floats.
FRAME_LOOP void markUnsureRoundings(int32_t count, const double *__restrict results, uint8_t *__restrict unsure)
{
    for (int32_t k = 0; k < count; ++k) {
        const auto [low, high] = vectormath::bounds(results[k]);
        unsure[k] = float(low) != float(high);
    }
}

// magnitude × cos and magnitude × sin of each bin's running phase, rounded to float, from the
// vector routine's cos and sin, and whether every value within their error bounds gives the same
// floats (the products grow with the values, as a magnitude is never negative). No branch, so
// that the loop vectorises.
FRAME_LOOP void scaleByPhases(int32_t bins, const float *__restrict magnitude, const double *__restrict cosine,
                              const double *__restrict sine, float *__restrict re, float *__restrict im,
                              uint8_t *__restrict unsure)
{
    for (int32_t k = 0; k < bins; ++k) {
        const double m = magnitude[k];
        const auto [cosLow, cosHigh] = vectormath::bounds(cosine[k]);
        const auto [sinLow, sinHigh] = vectormath::bounds(sine[k]);
        re[k] = float(m * cosLow);
        im[k] = float(m * sinLow);
        unsure[k] = re[k] != float(m * cosHigh) || im[k] != float(m * sinHigh);
    }
}

// Windows the N samples from `samples` on, straight into bit-reversed order, transforms them and
// takes the phase of each kept bin.
void PitchShifter::State::analyse(const Frame &f, int32_t kept, const float *samples, FrameSlot &s) const
{
    float *re = s.re.data();
    float *im = s.im.data();
    for (int32_t c = 0; c < f.size; ++c) {
        const int32_t k = reversed[c];
        re[c] = float(samples[k] * window[k]);
    }
    std::fill_n(im, f.size, 0.0f);
    butterflies<1>(re, im, f.size, -1);
    vectormath::atan2(im, re, kept, s.phase.data());
    // The next frame takes this phase as a float: where the scalar routine's result might round
    // to another one, it is asked.
    markUnsureRoundings(kept, s.phase.data(), s.unsure.data());
    for (int32_t k = 0; k < kept; ++k) {
        if (s.unsure[k])
            s.phase[k] = std::atan2(double(im[k]), double(re[k]));
    }
}

// The magnitude of each of `kept` bins and its frequency from the vector routine's phase, and
// whether every phase within the routine's error bound gives that frequency. No branch, so that
// the loop vectorises.
template<typename Phase>
FRAME_LOOP void measureBins(const Frame f, int32_t kept, const float *__restrict re, const float *__restrict im,
                            const double *__restrict phase, const Phase *__restrict lastPhases,
                            float *__restrict frequency, float *__restrict magnitude, uint8_t *__restrict unsure)
{
    for (int32_t k = 0; k < kept; ++k) {
        const double real = re[k];
        const double imag = im[k];
        magnitude[k] = float(2.0 * std::sqrt(real * real + imag * imag));
        const auto lastPhase = float(lastPhases[k]);
        const auto [low, high] = vectormath::bounds(phase[k]);
        const BinFrequency lowest = binFrequency(f, k, low, lastPhase);
        frequency[k] = lowest.frequency;
        unsure[k] = !(lowest == binFrequency(f, k, high, lastPhase));
    }
}

// Frequency and magnitude of each kept bin, from its phase and the last frame's phase of it as
// the stream keeps it: in single precision. The frequency is the scalar routine's phase's: the
// vector routine's is kept where every phase within its error bound gives the same frequency;
// the few bins where it might not get the scalar routine's phase.
template<typename Phase>
void PitchShifter::State::measure(const Frame &f, int32_t kept, const Phase *lastPhases, FrameSlot &s) const
{
    measureBins(f, kept, s.re.data(), s.im.data(), s.phase.data(), lastPhases, s.analysisFrequency.data(),
                s.analysisMagnitude.data(), s.unsure.data());
    for (int32_t k = 0; k < kept; ++k) {
        if (s.unsure[k]) {
            const double phase = std::atan2(double(s.im[k]), double(s.re[k]));
            s.analysisFrequency[k] = binFrequency(f, k, phase, float(lastPhases[k])).frequency;
        }
    }
}

// Moves each kept bin to the bin of its shifted frequency, in single precision; where several
// land on one bin, their magnitudes add up and the last one's frequency stays.
void PitchShifter::State::shift(const Frame &f, float pitchShift, int32_t kept, FrameSlot &s) const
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
FRAME_LOOP void PitchShifter::State::advancePhases(const Frame &f, FrameSlot &s) const
{
    for (int32_t k = 0; k <= f.half; ++k) {
        const double deviation = (s.synthesisFrequency[k] - k * f.frequencyPerBin) / f.frequencyPerBin;
        s.phaseAdvance[k] = 2.0 * kPi * deviation / f.oversampling + k * f.expectedAdvance;
    }
}

// Advances the stream's running phases by the frame's: the step that takes the frames in order.
FRAME_LOOP void PitchShifter::State::accumulatePhases(const Frame &f, FrameSlot &s)
{
    for (int32_t k = 0; k <= f.half; ++k) {
        // Kept within one turn: a single-precision phase that grew with every frame would lose
        // its fraction within seconds and turn the output into noise.
        sumPhase[k] = float(wrapPhase(sumPhase[k] + s.phaseAdvance[k]));
        s.sumPhase[k] = sumPhase[k];
    }
}

// Builds the shifted frame: its spectrum from the synthesis magnitudes and running phases, in
// bit-reversed order, with the negative frequencies empty; then the inverse transform, windowed
// and scaled for the overlap-add.
FRAME_LOOP void PitchShifter::State::synthesise(const Frame &f, FrameSlot &s) const
{
    float *re = s.re.data();
    float *im = s.im.data();
    std::fill_n(re, f.size, 0.0f);
    std::fill_n(im, f.size, 0.0f);
    vectormath::cosSin(s.sumPhase.data(), f.half + 1, s.cosine.data(), s.sine.data());
    scaleByPhases(f.half + 1, s.synthesisMagnitude.data(), s.cosine.data(), s.sine.data(), s.binRe.data(),
                  s.binIm.data(), s.unsure.data());
    for (int32_t k = 0; k <= f.half; ++k) {
        // An empty bin contributes zeros whatever its phase.
        const double magnitude = s.synthesisMagnitude[k];
        if (magnitude == 0)
            continue;
        if (s.unsure[k]) {
            const double phase = s.sumPhase[k];
            s.binRe[k] = scaledByPhase(magnitude, s.cosine[k], phase, [](double x) { return std::cos(x); });
            s.binIm[k] = scaledByPhase(magnitude, s.sine[k], phase, [](double x) { return std::sin(x); });
        }
        re[reversed[k]] = s.binRe[k];
        im[reversed[k]] = s.binIm[k];
    }
    butterflies<1>(re, im, f.size, 1);
    const double scale = double(f.half * f.oversampling);
    for (int32_t k = 0; k < f.size; ++k)
        s.output[k] = 2.0 * window[k] * re[k] / scale;
}

// Adds a frame to the output from `sum` on; frames come in order, each sum rounded.
FRAME_LOOP void PitchShifter::State::overlapAdd(const Frame &f, const FrameSlot &s, float *sum) const
{
    for (int32_t k = 0; k < f.size; ++k)
        sum[k] = float(sum[k] + s.output[k]);
}

// Brings back the last phase of bins the last frame did not analyse and this call's factor keeps.
void PitchShifter::State::recallPhases(int32_t kept)
{
    for (int32_t k = phasesKnown; k < kept; ++k)
        lastPhase[k] = float(std::atan2(double(previousIm[k]), double(previousRe[k])));
}

// Waits until a counter that only grows within a batch has reached `value`.
void awaitAtLeast(const std::atomic<int32_t> &counter, int32_t value)
{
    for (int32_t seen; (seen = counter.load(std::memory_order_acquire)) < value;)
        counter.wait(seen, std::memory_order_acquire);
}

void raise(std::atomic<int32_t> &counter, int32_t value)
{
    counter.store(value, std::memory_order_release);
    counter.notify_all();
}

// Shifts `count` frames whose input starts at `samples`, adding them to the accumulator, which
// they lengthen by their steps. The frames are cut into a run of consecutive frames for each
// thread of the team, so that a batch wakes each helper once. A frame's analysis needs only its
// input, its frequencies its own phases and the last frame's, its synthesis only its running
// phases: those steps run side by side. The last frame of a run is analysed first, so the next
// run finds its phases soon; the running phases carry from frame to frame, so each run advances
// them once the run before has. The overlap-add sums the frames in order once all are built.
void PitchShifter::State::processFrames(const Frame &f, float pitchShift, int32_t kept, const float *samples,
                                        int32_t count)
{
    if (slots.size() < size_t(count))
        slots.resize(count);
    for (int32_t j = 0; j < count; ++j)
        slots[j].fit(f);
    accumulator.resize(size_t(count * f.step + f.size));
    const int32_t runs = std::min(count, team.threads());
    for (int32_t r = 0; r < runs; ++r)
        lastAnalysed[r].store(0, std::memory_order_relaxed);
    advancedRuns.store(0, std::memory_order_relaxed);
    team.run(runs, [&](int32_t r) {
        const int32_t first = r * count / runs;
        const int32_t end = (r + 1) * count / runs;
        analyse(f, kept, samples + (end - 1) * f.step, slots[end - 1]);
        if (end == count) {
            std::copy_n(slots[end - 1].re.begin() + kept, f.half + 1 - kept, previousRe + kept);
            std::copy_n(slots[end - 1].im.begin() + kept, f.half + 1 - kept, previousIm + kept);
        }
        raise(lastAnalysed[r], 1);
        for (int32_t j = first; j < end - 1; ++j)
            analyse(f, kept, samples + j * f.step, slots[j]);
        if (r > 0)
            awaitAtLeast(lastAnalysed[r - 1], 1);
        for (int32_t j = first; j < end; ++j) {
            FrameSlot &s = slots[j];
            if (j == 0)
                measure(f, kept, lastPhase, s);
            else
                measure(f, kept, slots[j - 1].phase.data(), s);
            shift(f, pitchShift, kept, s);
            advancePhases(f, s);
        }
        awaitAtLeast(advancedRuns, r);
        for (int32_t j = first; j < end; ++j)
            accumulatePhases(f, slots[j]);
        raise(advancedRuns, r + 1);
        for (int32_t j = first; j < end; ++j)
            synthesise(f, slots[j]);
    });
    for (int32_t j = 0; j < count; ++j)
        overlapAdd(f, slots[j], accumulator.data() + j * f.step);
    for (int32_t k = 0; k < kept; ++k)
        lastPhase[k] = float(slots[count - 1].phase[k]);
    phasesKnown = kept;
}

// Keeps the step the last of `count` frames completed and drops what they completed.
void PitchShifter::State::retireOutput(const Frame &f, int32_t count)
{
    const auto completed = accumulator.begin() + count * f.step;
    std::copy(completed - f.step, completed, lastOutput);
    accumulator.erase(accumulator.begin(), completed);
}

void PitchShifter::State::startStream(const Frame &f)
{
    if (initialized && (frameSize != f.size || oversampling != f.oversampling))
        initialized = false;
    if (initialized)
        return;
    input.assign(f.latency, 0.0f);
    accumulator.assign(f.size, 0.0f);
    std::memset(lastOutput, 0, sizeof lastOutput);
    std::memset(lastPhase, 0, sizeof lastPhase);
    std::memset(sumPhase, 0, sizeof sumPhase);
    phasesKnown = kMaxBins;
    const TransformTables &tables = transformTables();
    for (int32_t k = 0; k < f.size; ++k) {
        window[k] = -0.5 * std::cos(2.0 * kPi * k / f.size) + 0.5;
        reversed[k] = tables.reversed[k] >> (kMaxFrameBits - frameBits(f.size));
    }
    initialized = true;
    frameSize = f.size;
    oversampling = f.oversampling;
}

PitchShifter::PitchShifter(int32_t threads)
    : state_(std::make_unique<State>(threads > 0 ? std::min(threads, 64) : threadsForIdleProcessors()))
{
}

PitchShifter::~PitchShifter() = default;

int32_t PitchShifter::threads() const
{
    return state_->team.threads();
}

void PitchShifter::shiftPitch(float pitchShift, int32_t sampleCount, int32_t frameSize, int32_t oversampling,
                              float sampleRate, const int16_t *input, int16_t *output)
{
    if (sampleCount <= 0)
        return;
    if (!validParameters(frameSize, oversampling, sampleRate)) {
        if (input != output)
            std::memmove(output, input, size_t(sampleCount) * sizeof(int16_t));
        return;
    }
    State &s = *state_;
    const Frame f(frameSize, oversampling, sampleRate);
    s.startStream(f);
    // All of the input is taken before any output is written, which keeps an in-place call exact.
    const auto buffered = int32_t(s.input.size());
    s.input.resize(size_t(buffered) + size_t(sampleCount));
    std::copy_n(input, sampleCount, s.input.begin() + buffered);
    const int32_t frames = (buffered + sampleCount - f.latency) / f.step;
    // The samples before the first frame this call completes are the last frame's output.
    const int32_t before = std::min(sampleCount, f.size - buffered);
    toSamples(s.lastOutput + buffered - f.latency, before, output);
    const int32_t kept = keptBins(f, pitchShift);
    if (frames > 0)
        s.recallPhases(kept);
    for (int32_t first = 0; first < frames; first += kMaxBatch) {
        const int32_t count = std::min(kMaxBatch, frames - first);
        s.processFrames(f, pitchShift, kept, s.input.data() + first * f.step, count);
        const int32_t done = before + first * f.step;
        toSamples(s.accumulator.data(), std::min(count * f.step, sampleCount - done), output + done);
        s.retireOutput(f, count);
    }
    s.input.erase(s.input.begin(), s.input.begin() + frames * f.step);
}

void PitchShifter::resetPitchShifter()
{
    state_->initialized = false;
}

void shiftPitchFFT(float *buffer, int32_t frameSize, int32_t sign)
{
    if (!isPowerOfTwo(frameSize) || frameSize > kMaxFrameSize)
        return;
    reorder<2>(buffer, buffer + 1, frameSize);
    butterflies<2>(buffer, buffer + 1, frameSize, sign);
}
