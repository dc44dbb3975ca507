/*
 * Exercises the audio writer from writing to reading back. Each case writes a tone through
 * writeAll. writeAll adds one audio input, starts the session at time zero, appends the tone in
 * 8000-sample buffers and waits for the asynchronous finish. The file is then reopened with
 * MediaInput and decoded to check its codec, rate, channel count and content. A second test checks
 * that format and container mismatches are refused at addAudioInput, and that readiness changes
 * only on startWriting and markAsFinished. A third test checks that a path that cannot be created
 * fails at startWriting.
 */
#include "platform/media/AssetReader.h"
#include "platform/media/AssetWriter.h"
#include "platform/media/MediaInput.h"
#include "tests/media/DecodeAll.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// A 440 Hz sine at amplitude 10000, well inside the int16 range, so lossless formats can be
// compared sample for sample.
std::vector<int16_t> toneSamples(int count, int rate)
{
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[size_t(i)] = int16_t(10000 * std::sin(2 * M_PI * 440 * i / rate));
    return samples;
}

// Writes the samples in reader-sized buffers and waits for the completion.
bool writeAll(AssetWriter &writer, const AudioSettings &settings, const std::vector<int16_t> &samples)
{
    if (!writer.addAudioInput(settings) || !writer.startWriting())
        return false;
    writer.startSessionAtSourceTime(MediaTime());
    for (size_t at = 0; at < samples.size(); at += 8000) {
        // Every buffer holds 8000 samples except the last: a 1.5 s tone at 44100 Hz is 66150
        // samples, so eight full buffers and one of 2150. The last field is the index of the
        // buffer's first sample.
        SampleBuffer buffer{{samples.begin() + long(at), samples.begin() + long(std::min(at + 8000, samples.size()))},
                            settings.sampleRate, int64_t(at)};
        // Readiness is checked before every append, and a false from either call returns false
        // without finishing the writer.
        if (!writer.isReadyForMoreMediaData() || !writer.appendSampleBuffer(buffer))
            return false;
    }
    writer.markAsFinished();
    // The handler stores done after it writes completionThread, so once the loop below sees done,
    // the thread id written by the handler is visible here.
    std::atomic<bool> done = false;
    std::thread::id completionThread;
    writer.finishWriting([&] {
        completionThread = std::this_thread::get_id();
        done = true;
    });
    while (!done)
        std::this_thread::yield();
    // The completion handler must run on a thread other than the one that called finishWriting.
    EXPECT_NE(completionThread, std::this_thread::get_id());
    return writer.status() == AssetWriter::Status::Completed;
}

} // namespace

TEST(AssetWriter, WritesEachContainerWithItsFormat)
{
    using Format = AudioSettings::Format;
    struct Case {
        const char *file;
        const char *type;
        AudioSettings settings;
        const char *codec;
        bool lossless;
    };
    // The third settings field is the bit rate that the AAC cases are later checked against; the
    // lossless cases pass 0.
    const std::vector<Case> cases{
        {"out.m4a", "ipod", {Format::AAC, 44100, 44100, false}, "aac", false},
        {"out.m4r", "ipod", {Format::AAC, 8000, 8000, false}, "aac", false},
        {"out.mp4", "mp4", {Format::AAC, 44100, 44100, false}, "aac", false},
        {"out.caf", "caf", {Format::AppleLossless, 44100, 0, false}, "alac", true},
        {"out.aiff", "aiff", {Format::LinearPCM, 8000, 0, true}, "pcm_s16be", true},
        {"out.wav", "wav", {Format::LinearPCM, 44100, 0, false}, "pcm_s16le", true},
    };
    test::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const int rate = c.settings.sampleRate;
        // 1.5 s of tone at each case's own sample rate.
        const auto samples = toneSamples(rate * 3 / 2, rate);
        AssetWriter writer(dir.file(c.file), c.type);
        ASSERT_TRUE(writeAll(writer, c.settings, samples)) << writer.error();
        auto input = MediaInput::open(dir.file(c.file));
        ASSERT_TRUE(input);
        const AVCodecParameters *codec = input->streams[0]->codecpar;
        EXPECT_STREQ(avcodec_get_name(codec->codec_id), c.codec);
        EXPECT_EQ(codec->sample_rate, rate);
        EXPECT_EQ(codec->ch_layout.nb_channels, 1);
        const auto back = test::decodeAll(dir.file(c.file), rate);
        if (c.lossless) {
            EXPECT_EQ(back, samples);
        } else {
            // Lossy output is held only to a length within 1024 samples of the input and a bit
            // rate within 20 % of the requested one.
            EXPECT_NEAR(double(back.size()), double(samples.size()), 1024);
            EXPECT_NEAR(codec->bit_rate, c.settings.bitRate, c.settings.bitRate * 0.2);
        }
    }
}

TEST(AssetWriter, ReadinessFollowsTheWritingAndMismatchesAreRefused)
{
    test::TempDir dir;
    AssetWriter refused(dir.file("x.wav"), "wav");
    // The refused pairs are AAC in wav, LinearPCM in ipod, LinearPCM in aiff with the last field
    // false (the aiff case above passes true), and an ogg container.
    EXPECT_FALSE(refused.addAudioInput({AudioSettings::Format::AAC, 44100, 44100, false}));
    EXPECT_FALSE(AssetWriter(dir.file("x.m4a"), "ipod").addAudioInput({AudioSettings::Format::LinearPCM, 44100, 0, false}));
    EXPECT_FALSE(AssetWriter(dir.file("x.aiff"), "aiff").addAudioInput({AudioSettings::Format::LinearPCM, 44100, 0, false}));
    EXPECT_FALSE(AssetWriter(dir.file("x.ogg"), "ogg").addAudioInput({AudioSettings::Format::AAC, 44100, 44100, false}));

    AssetWriter writer(dir.file("ready.wav"), "wav");
    std::vector<bool> changes;
    // The initial not-ready state is not reported, so only the two later changes are expected.
    writer.setReadinessObserver([&](bool ready) { changes.push_back(ready); });
    EXPECT_FALSE(writer.isReadyForMoreMediaData());
    ASSERT_TRUE(writer.addAudioInput({AudioSettings::Format::LinearPCM, 8000, 0, false}));
    ASSERT_TRUE(writer.startWriting());
    EXPECT_TRUE(writer.isReadyForMoreMediaData());
    writer.markAsFinished();
    EXPECT_FALSE(writer.isReadyForMoreMediaData());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST(AssetWriter, AFileThatCannotBeCreatedFails)
{
    test::TempDir dir;
    // The parent folder does not exist, yet addAudioInput still succeeds; the failure shows only
    // at startWriting.
    AssetWriter writer(dir.file("missing/out.wav"), "wav");
    ASSERT_TRUE(writer.addAudioInput({AudioSettings::Format::LinearPCM, 8000, 0, false}));
    EXPECT_FALSE(writer.startWriting());
    EXPECT_EQ(writer.status(), AssetWriter::Status::Failed);
    EXPECT_FALSE(writer.error().empty());
    EXPECT_FALSE(writer.isReadyForMoreMediaData());
}
