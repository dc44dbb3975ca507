#include "engine/PitchShifter.h"
#include "platform/core/FileOps.h"
#include "tests/engine/PitchShifterReference.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {

using Samples = std::vector<int16_t>;

constexpr int32_t kFrameSize = 2048;
constexpr int32_t kOversampling = 4;
constexpr int32_t kDelay = 2048; // one frame: the oldest sample of a frame leaves first

// Spoken English at the given rate, mono.
Samples speech(int rate)
{
    test::TempDir dir;
    const std::string raw = dir.file("speech.raw");
    EXPECT_TRUE(test::makeSpeech("The quick brown fox jumps over the lazy dog, while seven singing voices carry the melody.",
                                 {"-ar", std::to_string(rate), "-ac", "1", "-f", "s16le", "-c:a", "pcm_s16le"}, raw));
    const auto bytes = FileOps::readFile(raw).value_or("");
    Samples samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// A sum of sines; every frequency lies between bins, so none of them is an exact multiple of
// the bin spacing, and the signal has no DC component.
Samples tones(std::initializer_list<double> frequencies, double amplitude, int count, int rate = 44100)
{
    Samples samples(count);
    for (int i = 0; i < count; ++i) {
        double value = 0;
        for (double f : frequencies)
            value += amplitude * std::sin(2 * std::numbers::pi * f * i / rate);
        samples[i] = static_cast<int16_t>(std::lround(value));
    }
    return samples;
}

// Shifts a whole signal from a fresh start, handing it over in blocks of the given sizes (the
// last size repeats until the signal ends).
Samples shifted(const Samples &input, float factor, int rate = 44100, std::vector<int> blocks = {4096})
{
    PitchShifter shifter;
    Samples output(input.size());
    size_t done = 0;
    for (size_t b = 0; done < input.size(); ++b) {
        const size_t count = std::min<size_t>(blocks[std::min(b, blocks.size() - 1)], input.size() - done);
        shifter.shiftPitch(factor, int32_t(count), kFrameSize, kOversampling, float(rate), input.data() + done,
                           output.data() + done);
        done += count;
    }
    return output;
}

Samples referenceShifted(const Samples &input, float factor, int rate = 44100)
{
    PitchShifterReference reference;
    Samples output(input.size());
    reference.shift(factor, int32_t(input.size()), kFrameSize, kOversampling, float(rate), input.data(), output.data());
    return output;
}

// The frequency with the most energy between 50 and 2000 Hz, to 1 Hz.
double dominantFrequency(const int16_t *samples, int count, int rate)
{
    double best = 0;
    double bestPower = -1;
    for (double f = 50; f <= 2000; f += 1) {
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * f / rate);
        double s1 = 0, s2 = 0;
        for (int i = 0; i < count; ++i) {
            const double s0 = samples[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

} // namespace

// The production shifter gives exactly the samples of the plain step-by-step version.
TEST(PitchShifter, MatchesReferenceExactly)
{
    struct Case {
        const char *name;
        Samples input;
        float factor;
        int rate;
    };
    const Samples speech44 = speech(44100);
    const Samples speech8 = speech(8000);
    ASSERT_GT(speech44.size(), 44100u);
    const std::vector<Case> cases{
        {"speech, man", speech44, 0.75f, 44100},
        {"speech, woman", speech44, 1.25f, 44100},
        {"speech, child", speech44, 1.5f, 44100},
        {"speech, octave up", speech44, 2.0f, 44100},
        {"speech, octave down", speech44, 0.5f, 44100},
        {"speech at 8000 Hz, child", speech8, 1.5f, 8000},
        {"tones, octave up", tones({440, 1234.5, 5000.3}, 6000, 100000), 2.0f, 44100},
        {"loud tone, unchanged pitch", tones({310.7}, 30000, 30000), 1.0f, 44100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Samples expected = referenceShifted(c.input, c.factor, c.rate);
        EXPECT_EQ(shifted(c.input, c.factor, c.rate, {441, 1, 2048, 4410}), expected);
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](int16_t s) { return s != 0; }));
    }
}

// A factor that changes from block to block (bins dropped by one factor come back with the next)
// still gives exactly the step-by-step version's samples.
TEST(PitchShifter, MatchesReferenceWhenTheFactorChanges)
{
    const Samples input = speech(44100);
    const std::vector<float> factors{2.0f, 0.75f, 1.5f, 0.5f, 1.25f, 3.0f, 1.0f};
    PitchShifterReference reference;
    Samples expected(input.size());
    Samples actual(input.size());
    PitchShifter shifter;
    for (size_t done = 0, block = 0; done < input.size(); done += 3000, ++block) {
        const auto count = int32_t(std::min<size_t>(3000, input.size() - done));
        const float factor = factors[block % factors.size()];
        reference.shift(factor, count, kFrameSize, kOversampling, 44100, input.data() + done, expected.data() + done);
        shifter.shiftPitch(factor, count, kFrameSize, kOversampling, 44100, input.data() + done, actual.data() + done);
    }
    EXPECT_EQ(actual, expected);
}

// With the pitch kept, the output is silent for one step and then follows the input, delayed by
// one frame and scaled by 1.5, the sum of the squared windows at four-fold overlap. It stays
// that close however long the stream runs.
TEST(PitchShifter, FactorOneDelaysAndScalesTheInput)
{
    // Low tones: the single-precision bin frequencies let a high one drift in phase by a few
    // thousandths of a turn over ten seconds, which a sample-by-sample comparison would see.
    const Samples input = tones({440, 1234.5}, 5000, 10 * 44100);
    const Samples output = shifted(input, 1.0f);
    ASSERT_EQ(output.size(), input.size());
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(output[i], 0) << i;
    int worst = 0;
    for (size_t i = kDelay + 2 * kFrameSize; i < output.size(); ++i)
        worst = std::max(worst, std::abs(output[i] - int(std::lround(1.5 * input[i - kDelay]))));
    EXPECT_LE(worst, 2);
}

TEST(PitchShifter, MovesASteadyTone)
{
    struct Case {
        float factor;
        double expected;
    };
    for (const Case c : {Case{2.0f, 880}, Case{0.5f, 220}, Case{1.5f, 660}}) {
        SCOPED_TRACE(c.factor);
        const Samples input = tones({440}, 8000, 44100);
        const Samples output = shifted(input, c.factor);
        ASSERT_EQ(output.size(), input.size());
        EXPECT_NEAR(dominantFrequency(output.data() + 16384, 16384, 44100), c.expected, 3);
    }
}

// Block boundaries do not matter: the stream is the same however it is cut.
TEST(PitchShifter, BlocksJoinIntoOneStream)
{
    const Samples input = tones({440, 1234.5}, 6000, 3 * kFrameSize);
    const Samples whole = shifted(input, 1.5f, 44100, {int(input.size())});
    const std::vector<std::vector<int>> cuts{{100, 1948}, {1}, {511, 512, 513}, {2047, 2049}};
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.front());
        EXPECT_EQ(shifted(input, 1.5f, 44100, cut), whole);
    }

    // Input and output in one buffer, as the editor calls it.
    Samples inPlace = input;
    PitchShifter shifter;
    shifter.shiftPitch(1.5f, int32_t(inPlace.size()), kFrameSize, kOversampling, 44100, inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, whole);
}

TEST(PitchShifter, ResetStartsFromSilence)
{
    const Samples first = tones({523.3}, 9000, 20000);
    const Samples second = tones({300.1}, 4000, 8000);
    const Samples fresh = shifted(second, 2.0f);

    PitchShifter shifter;
    Samples firstOutput(first.size());
    shifter.shiftPitch(2.0f, int32_t(first.size()), kFrameSize, kOversampling, 44100, first.data(), firstOutput.data());
    Samples after(second.size());
    shifter.resetPitchShifter();
    shifter.shiftPitch(2.0f, int32_t(second.size()), kFrameSize, kOversampling, 44100, second.data(), after.data());
    EXPECT_EQ(after, fresh);
    EXPECT_TRUE(std::all_of(after.begin(), after.begin() + 512, [](int16_t s) { return s == 0; }));
}

// 1.5 times a loud input exceeds the 16-bit range: it is clipped at full scale, never wrapped
// into the opposite sign.
TEST(PitchShifter, LoudInputSaturates)
{
    const Samples input = tones({310.7}, 32000, 30000);
    const Samples output = shifted(input, 1.0f);
    EXPECT_EQ(*std::max_element(output.begin(), output.end()), 32767);
    EXPECT_EQ(*std::min_element(output.begin(), output.end()), -32768);
    for (size_t i = kDelay + 2 * kFrameSize; i < output.size(); ++i) {
        const double wanted = 1.5 * input[i - kDelay];
        if (std::abs(wanted) > 33000) {
            ASSERT_EQ(output[i], wanted > 0 ? 32767 : -32768) << i;
        }
    }
}

// Parameters the state cannot hold leave the block as it was and the stream untouched.
TEST(PitchShifter, RejectsParametersOutOfRange)
{
    struct Case {
        int32_t frameSize;
        int32_t oversampling;
        float rate;
    };
    const Samples input = tones({440}, 8000, 12000);
    const Samples expected = shifted(input, 1.25f);
    const std::vector<Case> cases{{16384, 4, 44100}, {1000, 4, 44100}, {0, 4, 44100}, {2048, 0, 44100},
                                  {2048, 4096, 44100}, {2048, 4, 0}, {2048, 4, NAN}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameSize << " " << c.oversampling << " " << c.rate);
        PitchShifter shifter;
        Samples output(input.size());
        shifter.shiftPitch(1.25f, 5000, kFrameSize, kOversampling, 44100, input.data(), output.data());
        Samples block(input.begin(), input.begin() + 3000);
        shifter.shiftPitch(1.25f, int32_t(block.size()), c.frameSize, c.oversampling, c.rate, block.data(), block.data());
        EXPECT_TRUE(std::equal(block.begin(), block.end(), input.begin()));
        shifter.shiftPitch(1.25f, int32_t(input.size() - 5000), kFrameSize, kOversampling, 44100, input.data() + 5000, output.data() + 5000);
        EXPECT_EQ(output, expected);
    }
}

// A call with another frame size starts a new stream instead of reading the old one's state.
TEST(PitchShifter, NewFrameSizeStartsANewStream)
{
    const Samples input = tones({440}, 8000, 12000);
    Samples expected(input.size());
    PitchShifter fresh;
    fresh.shiftPitch(2.0f, int32_t(input.size()), 1024, 4, 44100, input.data(), expected.data());

    PitchShifter used;
    Samples earlier = tones({700}, 8000, 5000);
    used.shiftPitch(2.0f, int32_t(earlier.size()), kFrameSize, kOversampling, 44100, earlier.data(), earlier.data());
    Samples output(input.size());
    used.shiftPitch(2.0f, int32_t(input.size()), 1024, 4, 44100, input.data(), output.data());
    EXPECT_EQ(output, expected);
}

// Bins whose shifted place lies outside the spectrum are dropped, without touching memory
// outside the state: a factor that moves every bin out leaves silence.
TEST(PitchShifter, DropsBinsOutsideTheSpectrum)
{
    const Samples input = tones({440}, 8000, 12000);
    EXPECT_EQ(shifted(input, NAN), Samples(input.size()));
    for (float factor : {-1.0f, 1e30f, FLT_MAX}) {
        SCOPED_TRACE(factor);
        const Samples output = shifted(input, factor);
        const auto [low, high] = std::minmax_element(output.begin(), output.end());
        EXPECT_LT(std::max(-*low, int(*high)), 400); // what leaks into the lowest bin
    }
}

TEST(PitchShifter, TransformMatchesReferenceAndDefinition)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1000, 1000);
    for (int32_t n = 2; n <= 8192; n *= 2) {
        SCOPED_TRACE(n);
        std::vector<float> input(2 * n);
        for (float &v : input)
            v = value(random);
        for (int32_t sign : {-1, 1}) {
            std::vector<float> expected = input;
            std::vector<float> actual = input;
            PitchShifterReference::fft(expected.data(), n, sign);
            shiftPitchFFT(actual.data(), n, sign);
            ASSERT_EQ(0, std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(float)));
        }
        if (n > 256)
            continue;
        // Forward: X[m] = Σ x[k] e^(−2πimk/N).
        std::vector<float> transformed = input;
        shiftPitchFFT(transformed.data(), n, -1);
        for (int32_t m = 0; m < n; ++m) {
            double re = 0, im = 0;
            for (int32_t k = 0; k < n; ++k) {
                const double angle = -2 * std::numbers::pi * double(m) * k / n;
                re += input[2 * k] * std::cos(angle) - input[2 * k + 1] * std::sin(angle);
                im += input[2 * k] * std::sin(angle) + input[2 * k + 1] * std::cos(angle);
            }
            ASSERT_NEAR(transformed[2 * m], re, 0.05 * n);
            ASSERT_NEAR(transformed[2 * m + 1], im, 0.05 * n);
        }
        // Inverse after forward: N times the input.
        shiftPitchFFT(transformed.data(), n, 1);
        for (int32_t k = 0; k < 2 * n; ++k)
            ASSERT_NEAR(transformed[k] / n, input[k], 0.05);
    }
}

// Shifts the input with each number of threads and each block size, the factor changing from
// `before` to `after` between two calls in the middle, and checks the samples against the
// step-by-step version's.
static void expectSameSamplesWithThreads(const Samples &input, float before, float after, const std::vector<int32_t> &blockSizes)
{
    const auto middle = int32_t(input.size() / 2 + 77);
    PitchShifterReference reference;
    Samples expected(input.size());
    reference.shift(before, middle, kFrameSize, kOversampling, 44100, input.data(), expected.data());
    reference.shift(after, int32_t(input.size()) - middle, kFrameSize, kOversampling, 44100, input.data() + middle,
                    expected.data() + middle);
    for (const int32_t threads : {1, 4}) {
        for (const int32_t blockSize : blockSizes) {
            SCOPED_TRACE(testing::Message() << before << " then " << after << ", " << threads << " threads, blocks of "
                                            << blockSize);
            Samples output = input;
            PitchShifter shifter(threads);
            ASSERT_EQ(shifter.threads(), threads);
            for (int32_t done = 0; done < int32_t(input.size());) {
                const int32_t end = done < middle ? middle : int32_t(input.size());
                const int32_t count = std::min(blockSize, end - done);
                shifter.shiftPitch(done < middle ? before : after, count, kFrameSize, kOversampling, 44100,
                                   output.data() + done, output.data() + done);
                done += count;
            }
            EXPECT_EQ(output, expected);
        }
    }
}

// However many threads share the frames and however the stream is cut into calls, even with the
// factor changing between two calls (bins dropped by the first factor come back with the second),
// the samples are exactly the step-by-step version's.
TEST(PitchShifter, ThreadsAndBlocksKeepEverySample)
{
    const Samples input = speech(44100);
    const std::vector<int32_t> blockSizes{1, 511, 512, 513, 4097, 8000, int32_t(input.size())};
    for (const auto &[before, after] : {std::pair{0.75f, 0.75f}, {1.25f, 1.25f}, {1.5f, 1.5f}, {1.5f, 0.75f}, {0.75f, 1.25f}})
        expectSameSamplesWithThreads(input, before, after, blockSizes);
}

// The same on tones, short enough to run under the thread checker, which a child process started
// by the test (the speech fixture) would confuse.
TEST(PitchShifter, ThreadsKeepEverySampleOfTones)
{
    const Samples input = tones({440, 1234.5, 5000.3}, 6000, 24 * kFrameSize);
    expectSameSamplesWithThreads(input, 1.5f, 0.75f, {513, 8000, int32_t(input.size())});
}

// Each shifter keeps a stream of its own: two jobs shifting at once, on two threads, each get
// exactly what they would get alone.
TEST(PitchShifter, ShiftersOnTwoThreadsKeepTheirOwnStreams)
{
    const Samples low = tones({440, 1234.5}, 6000, 12 * kFrameSize);
    const Samples high = tones({523.3, 3000.7}, 5000, 12 * kFrameSize);
    const Samples lowAlone = shifted(low, 0.75f), highAlone = shifted(high, 1.5f);
    Samples lowTogether, highTogether;
    std::thread other([&] { lowTogether = shifted(low, 0.75f, 44100, {441}); });
    highTogether = shifted(high, 1.5f, 44100, {441});
    other.join();
    EXPECT_EQ(lowTogether, lowAlone);
    EXPECT_EQ(highTogether, highAlone);
}
