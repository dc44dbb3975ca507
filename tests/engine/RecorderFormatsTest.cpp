/*
 * For each row of the format table, records the chord from the virtual microphone, decodes the
 * file, and checks its container, brand, codec, rate, mono channel, measured duration and content.
 * Lossless formats must match the chord sample for sample; lossy ones must correlate with it above
 * 0.95. A second parameterised test pauses for two seconds and expects the two recorded stretches
 * joined. Two more tests check bytes in the file: the MP3 starts with a frame that carries a VBR
 * tag, and the CAF holds an ALAC cookie.
 */
#include "engine/CAFRecorder.h"
#include "engine/FormatCodecs.h"
#include "engine/MP3Recorder.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/media/ExactDuration.h"
#include "tests/engine/RecorderFixture.h"

#include <gtest/gtest.h>

namespace {
struct Format {
    std::string name;
    AudioFormat::Id id; // the row of the format table, whose recorder the engine makes
    std::string container;
    std::string brand;
    std::string codec;
    // frame is also the tolerance of the duration check. MP3 expects 3.25 + 1105 / 44100, about
    // 3.275 s, within 1152 / 44100, about 0.026 s.
    int frame;      // samples per codec frame
    int priming;    // encoder delay the measured duration counts (ADTS has no place to state it; the MP3
                    // measure counts whole frames)
    bool lossless;
};

// The demuxer reports this one name for the whole MOV family, so m4a and mp4 are told apart only
// by their brand.
const std::string mov = "mov,mp4,m4a,3gp,3g2,mj2";

const Format formats[] = {
    {"mp3", AudioFormat::Id::MP3, "mp3", "", "mp3", 1152, 1105, false},
    {"aac", AudioFormat::Id::AAC, "aac", "", "aac", 1024, 1024, false},
    {"m4a", AudioFormat::Id::M4A, mov, "M4A ", "aac", 1024, 0, false},
    {"mp4", AudioFormat::Id::MP4, mov, "isom", "aac", 1024, 0, false},
    {"caf", AudioFormat::Id::CAF, "caf", "", "alac", 4096, 0, true},
    {"aiff", AudioFormat::Id::AIFF, "aiff", "", "pcm_s16be", 1, 0, true},
    {"wav", AudioFormat::Id::WAV, "wav", "", "pcm_s16le", 1, 0, true},
};

// Makes gtest print a parameter as its name instead of raw bytes.
void PrintTo(const Format &format, std::ostream *out)
{
    *out << format.name;
}

class RecorderFormat : public testing::TestWithParam<Format> {};

// Always at 44100 Hz. from is a sample index, so from 154350 starts at 3.5 s.
std::vector<int16_t> chordSamples(int64_t from, int64_t count)
{
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        samples[size_t(i)] = test::chord(from + i, 44100);
    return samples;
}

// Lossy content is checked with 22050 samples (0.5 s) taken from the middle of expected. These are
// searched in the decoded samples from the same index across up to 4096 lags, which spans the MP3
// and AAC priming. expected must hold at least half its length plus 22050 samples; the two tests
// pass 143325 and 132300.
void expectContent(const Format &format, const test::DecodedAudio &decoded, const std::vector<int16_t> &expected)
{
    if (format.lossless) {
        ASSERT_EQ(decoded.samples.size(), expected.size());
        EXPECT_TRUE(decoded.samples == expected);
    } else {
        // Half a second from the middle, found within the codec's delay.
        const size_t from = expected.size() / 2;
        const std::vector<int16_t> excerpt(expected.begin() + long(from), expected.begin() + long(from + 22050));
        // The min keeps the start inside a decode that came up short.
        const std::vector<int16_t> heard(decoded.samples.begin() + long(std::min(from, decoded.samples.size())),
                                         decoded.samples.end());
        EXPECT_GT(test::correlationPeak(excerpt, heard, 4096), 0.95);
    }
}
} // namespace

TEST_P(RecorderFormat, RecordsAKnownSignal)
{
    const Format &format = GetParam();
    test::VirtualMicrophone microphone(test::chord);
    auto recorder = FormatCodecs::recorder(AudioFormats::get(format.id));
    EXPECT_EQ(recorder->format(), format.name);
    recorder->start();
    // 3.25 s at 44100 Hz is 143325 samples, the count compared below.
    microphone.advance(3.25);
    recorder->stop();
    const std::string path = recorder->audioURL();
    EXPECT_EQ(Paths::extension(path), format.name);

    test::DecodedAudio decoded;
    ASSERT_TRUE(test::decodeAudio(path, decoded));
    EXPECT_EQ(decoded.container, format.container);
    EXPECT_EQ(decoded.majorBrand, format.brand);
    EXPECT_EQ(decoded.codec, format.codec);
    EXPECT_EQ(decoded.sampleRate, 44100);
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_NEAR(ExactDuration::measure(path), 3.25 + format.priming / 44100.0, format.frame / 44100.0);
    expectContent(format, decoded, chordSamples(0, 143325));
}

// The sound between pause and resume is not recorded, and the file plays on without a gap.
TEST_P(RecorderFormat, PauseAndResumeGiveOneContinuousFile)
{
    const Format &format = GetParam();
    test::VirtualMicrophone microphone(test::chord);
    auto recorder = FormatCodecs::recorder(AudioFormats::get(format.id));
    recorder->start();
    // 1.5 s is 66150 samples. The resume comes at 1.5 + 2 = 3.5 s, sample 154350, so the file
    // should hold 132300 samples, or 3 s.
    microphone.advance(1.5);
    recorder->pause();
    microphone.advance(2);
    recorder->record();
    microphone.advance(1.5);
    recorder->stop();
    EXPECT_NEAR(ExactDuration::measure(recorder->audioURL()), 3 + format.priming / 44100.0, format.frame / 44100.0);
    test::DecodedAudio decoded;
    ASSERT_TRUE(test::decodeAudio(recorder->audioURL(), decoded));
    std::vector<int16_t> expected = chordSamples(0, 66150);
    const auto after = chordSamples(154350, 66150);
    expected.insert(expected.end(), after.begin(), after.end());
    expectContent(format, decoded, expected);
}

// Names each instance by its format, such as All/RecorderFormat.RecordsAKnownSignal/mp3.
INSTANTIATE_TEST_SUITE_P(All, RecorderFormat, testing::ValuesIn(formats),
                         [](const testing::TestParamInfo<Format> &info) { return info.param.name; });

TEST(MP3Recorder, TheFileBeginsWithTheVbrTagFrame)
{
    test::VirtualMicrophone microphone(test::chord);
    auto recorder = Recorder::create<MP3Recorder>();
    recorder->start();
    microphone.advance(2);
    recorder->stop();
    const auto bytes = FileOps::readFile(recorder->audioURL());
    ASSERT_TRUE(bytes && bytes->size() > 4000);
    // 0xFF is the first byte of an MPEG audio frame's sync word. The Xing or Info tag sits inside
    // that first frame, so the first 200 bytes are searched.
    ASSERT_EQ(uint8_t((*bytes)[0]), 0xFF); // a frame header, no ID3 tag before it
    const std::string firstFrame = bytes->substr(0, 200);
    EXPECT_TRUE(firstFrame.find("Xing") != std::string::npos || firstFrame.find("Info") != std::string::npos);
}

TEST(CAFRecorder, TheFileCarriesTheLosslessCookie)
{
    test::VirtualMicrophone microphone(test::chord);
    auto recorder = Recorder::create<CAFRecorder>();
    recorder->start();
    microphone.advance(1);
    recorder->stop();
    const auto bytes = FileOps::readFile(recorder->audioURL());
    ASSERT_TRUE(bytes);
    // The second search starts at the cookie chunk, so it checks that alac appears at or after
    // "kuki", not just anywhere in the file.
    const size_t cookie = bytes->find("kuki");
    ASSERT_NE(cookie, std::string::npos);
    EXPECT_NE(bytes->find("alac", cookie), std::string::npos);
}
