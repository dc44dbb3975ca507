/*
 * Decodes audio files that the tests make with ffmpeg, through Asset, Composition and AssetReader,
 * and checks the samples that come out. readAll drives one reader to its end and checks each
 * buffer on the way. wavSamples gives the reference samples of a plain WAV file, rms measures a
 * range of samples, and excerpt builds a 1.5 s composition from one track. The cases cover
 * bit-exact reading, the hand-over of an asset's opened input to a reader, resampling and
 * down-mixing, summing of streams with saturation, audio inside a movie, inputs that fail, and the
 * exact length of an MP3.
 */
#include "platform/media/AssetReader.h"
#include "platform/media/Composition.h"
#include "platform/media/MediaInput.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace {

// What one full read gives: all samples in order, the reader's final status and its error text.
struct Decoded {
    std::vector<int16_t> samples;
    AssetReader::Status status;
    std::string error;
};

// Reads a whole asset and checks the buffer contract on the way: bounded, contiguous, timed.
Decoded readAll(std::shared_ptr<const Asset> asset, int rate, const AudioMix *mix = nullptr)
{
    // When startReading fails, the loop is skipped, and the result holds the status and error
    // alone with no samples.
    AssetReader reader(std::move(asset), rate, mix);
    Decoded result;
    if (reader.startReading()) {
        while (auto buffer = reader.copyNextSampleBuffer()) {
            EXPECT_GT(buffer->samples.size(), 0u);
            EXPECT_LE(buffer->samples.size(), size_t(AssetReader::kSamplesPerBuffer));
            // Each buffer must start where the last one ended, so no samples are missed or
            // repeated.
            EXPECT_EQ(buffer->firstSample, int64_t(result.samples.size()));
            // The buffer's time is its first sample index over the output rate.
            EXPECT_EQ(buffer->presentationTime(), MediaTime::make(buffer->firstSample, rate));
            result.samples.insert(result.samples.end(), buffer->samples.begin(), buffer->samples.end());
        }
    }
    result.status = reader.status();
    result.error = reader.error();
    return result;
}

// Reads the test's own WAV file, takes the first "data" bytes as the start of the sample chunk,
// skips that tag and its 4-byte size, and copies the rest as 16-bit samples.
std::vector<int16_t> wavSamples(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const size_t data = bytes.find("data");
    std::vector<int16_t> samples((bytes.size() - data - 8) / 2);
    std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 2);
    return samples;
}

double rms(const std::vector<int16_t> &s, size_t from, size_t to)
{
    // The range is half-open, from `from` up to `to` excluded.
    return test::rms(std::span(s).subspan(from, to - from));
}

// The first part of an asset's only track from `from` seconds on, 1.5 s long.
std::shared_ptr<Composition> excerpt(const Asset &asset, double from)
{
    auto composition = std::make_shared<Composition>();
    const int id = composition->addAudioTrack();
    // Start and length at a 44100 timescale; from 1.0 the range starts at sample 44100 and lasts
    // 66150 samples.
    const TimeRange range{MediaTime::fromSeconds(from, 44100), MediaTime::fromSeconds(1.5, 44100)};
    // The range is placed at time zero of the new track.
    EXPECT_TRUE(composition->insertTimeRange(id, range, asset.audioTracks().front(), MediaTime(), nullptr));
    return composition;
}

} // namespace

TEST(AssetReader, PlainMonoFileAtItsOwnRateIsBitExact)
{
    test::TempDir dir;
    const auto path = dir.file("tone.wav");
    // 2.5 s at 44100 Hz is 110250 samples, the duration checked below.
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=2.5", {"-ar", "44100", "-ac", "1", "-c:a", "pcm_s16le"}, path));
    auto asset = Asset::withPath(path);
    ASSERT_EQ(asset->audioTracks().size(), 1u);
    EXPECT_EQ(asset->timescale(), 44100);
    EXPECT_EQ(asset->duration(), MediaTime::make(110250, 44100));

    const auto decoded = readAll(asset, 44100);
    EXPECT_EQ(decoded.status, AssetReader::Status::Completed);
    // At the file's own rate nothing is resampled, so the decoded samples must equal the file's
    // samples exactly.
    EXPECT_EQ(decoded.samples, wavSamples(path));
}

// The file an asset opened is read by the first reader that starts with a seek in it, not opened
// again, and gives the same samples as a reader that opens the file itself; a part of a
// composition from the file's start opens its own and keeps none of the asset's; containers whose seeks are estimates hand
// nothing on.
TEST(AssetReader, AReaderThatSeeksTakesTheInputItsAssetOpened)
{
    test::TempDir dir;
    struct Case {
        const char *name;
        std::vector<std::string> options;
        bool handedOver;
    };
    const Case cases[] = {
        {"tone.m4a", {"-c:a", "aac", "-f", "ipod"}, true},
        {"tone.wav", {"-c:a", "pcm_s16le"}, true},
        {"tone.mp3", {"-c:a", "libmp3lame"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto options = c.options;
        options.insert(options.begin(), {"-ar", "44100", "-ac", "1"});
        const auto path = dir.file(c.name);
        ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=3", options, path));
        for (const double from : {1.0, 0.0}) {
            SCOPED_TRACE(from);
            const auto asset = Asset::withPath(path);
            ASSERT_EQ(asset->audioTracks().size(), 1u);
            // The input the asset opened is kept on its first segment only for containers whose
            // case marks a hand-over; for MP3 it is null.
            const auto opened = asset->audioTracks().front().segments.front().opened;
            ASSERT_EQ(opened != nullptr, c.handedOver);
            const auto composition = excerpt(*asset, from);
            // An excerpt from 1.0 s keeps the opened input, and one from 0.0 s keeps none.
            EXPECT_EQ(composition->audioTracks().front().segments.front().opened != nullptr, c.handedOver && from > 0)
                << "a part from the file's start keeps no input it will not read";
            const auto handedOver = readAll(composition, 44100);
            EXPECT_EQ(handedOver.status, AssetReader::Status::Completed);
            // 1.5 s at 44100 Hz is 66150 samples.
            EXPECT_EQ(handedOver.samples.size(), size_t(1.5 * 44100));
            if (opened && from > 0) {
                // After a read that started with a seek, taking the input again gives null,
                // because the reader already took it.
                EXPECT_EQ(opened->take(), nullptr) << "taken by the reader";
            }

            const auto own = Asset::withPath(path);
            // Taking the input away from a second asset makes its reader open the file itself, and
            // the samples must match those of the read that got the input handed over.
            if (const auto &input = own->audioTracks().front().segments.front().opened)
                input->take();
            EXPECT_EQ(readAll(excerpt(*own, from), 44100).samples, handedOver.samples);
        }
    }
}

TEST(AssetReader, ResamplesAndDownMixesEqualShares)
{
    test::TempDir dir;
    const auto path = dir.file("left.m4a");
    // A 1 kHz tone on the left channel only, at 48 kHz.
    ASSERT_TRUE(test::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                           "aevalsrc=0.5*sin(2*PI*1000*t)|0:s=48000:d=3", "-c:a", "aac", "-b:a", "192k", path}));
    for (int rate : {44100, 8000}) {
        SCOPED_TRACE(rate);
        const auto decoded = readAll(Asset::withPath(path), rate);
        ASSERT_EQ(decoded.status, AssetReader::Status::Completed);
        // Resampled from 48 kHz, 3 s must give 3 × rate samples to within one.
        EXPECT_NEAR(double(decoded.samples.size()), 3.0 * rate, 1.0);
        // 0.5 full scale on one channel of two: 0.25 in the mix, RMS 0.25/√2.
        EXPECT_NEAR(rms(decoded.samples, rate / 2, 5 * rate / 2), 0.25 / std::sqrt(2.0) * 32768, 150);
    }
}

TEST(AssetReader, SumsEveryAudioStreamAndSaturates)
{
    test::TempDir dir;
    const auto path = dir.file("two.mka");
    // Two streams at 8 kHz: a constant 0.75, and 0.75 for the first half second then -0.25.
    ASSERT_TRUE(test::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "aevalsrc=0.75:s=8000:d=1",
                           "-f", "lavfi", "-i", "aevalsrc=if(lt(t\\,0.5)\\,0.75\\,-0.25):s=8000:d=1", "-map", "0",
                           "-map", "1", "-c:a", "pcm_s16le", path}));
    const auto asset = Asset::withPath(path);
    ASSERT_EQ(asset->audioTracks().size(), 2u);
    EXPECT_EQ(asset->audioTracks()[0].trackID, 1);
    EXPECT_EQ(asset->audioTracks()[1].trackID, 2);
    const auto decoded = readAll(asset, 8000);
    ASSERT_EQ(decoded.samples.size(), 8000u);
    // Sample 1000 is at 0.125 s, where both streams are 0.75.
    EXPECT_EQ(decoded.samples[1000], 32767);                      // 0.75 + 0.75 saturates
    // Sample 6000 is at 0.75 s, where the second stream has dropped to -0.25.
    EXPECT_NEAR(decoded.samples[6000], 0.5 * 32768, 2);           // 0.75 - 0.25
}

TEST(AssetReader, MovieWithAudioReadsItsAudio)
{
    test::TempDir dir;
    const auto path = dir.file("movie.mp4");
    ASSERT_TRUE(test::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "color=s=64x48:d=2",
                           "-f", "lavfi", "-i", "sine=frequency=300:duration=2", "-c:v", "libx264", "-c:a", "aac",
                           "-shortest", path}));
    const auto decoded = readAll(Asset::withPath(path), 44100);
    EXPECT_EQ(decoded.status, AssetReader::Status::Completed);
    // The tolerance of 1100 samples, about 25 ms at 44100 Hz, covers the length set by -shortest.
    EXPECT_NEAR(double(decoded.samples.size()), 2.0 * 44100, 1100);
    EXPECT_GT(rms(decoded.samples, 10000, 80000), 1000);
}

TEST(AssetReader, FilesWithoutAudioFailWithAMessage)
{
    test::TempDir dir;
    // Three inputs that must fail: a text file named as MP3, a file of patterned bytes named as
    // M4A, and a path that does not exist.
    test::writeFile(dir.file("notes.mp3"), "just some text, not audio at all\n");
    std::string garbage(20000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) % 251);
    test::writeFile(dir.file("damaged.m4a"), garbage);
    for (const auto &path : {dir.file("notes.mp3"), dir.file("damaged.m4a"), dir.file("missing.wav")}) {
        SCOPED_TRACE(path);
        const auto asset = Asset::withPath(path);
        // Each asset has no audio tracks and an open error, and the reader ends Failed with its
        // own message and no samples.
        EXPECT_TRUE(asset->audioTracks().empty());
        EXPECT_FALSE(asset->openError().empty());
        const auto decoded = readAll(asset, 44100);
        EXPECT_EQ(decoded.status, AssetReader::Status::Failed);
        EXPECT_FALSE(decoded.error.empty());
        EXPECT_TRUE(decoded.samples.empty());
    }
}

TEST(AssetReader, Mp3LastsItsExactLength)
{
    test::TempDir dir;
    const auto path = dir.file("speech.mp3");
    ASSERT_TRUE(test::makeMedia("sine=frequency=500:duration=4", {"-ar", "44100", "-ac", "1", "-c:a", "libmp3lame"}, path));
    const auto asset = Asset::withPath(path);
    const auto decoded = readAll(asset, 44100);
    // The decoded count equals the asset's duration, which is exactly 4 s at 44100 Hz.
    EXPECT_EQ(int64_t(decoded.samples.size()), asset->duration().samples(44100));
    EXPECT_EQ(decoded.samples.size(), 4u * 44100);
    // The tone is present from start to end (no priming silence, no lost tail).
    EXPECT_GT(rms(decoded.samples, 2000, 6000), 2000);
    // The windows 2000 to 6000 samples from each end must both hold the tone.
    EXPECT_GT(rms(decoded.samples, decoded.samples.size() - 6000, decoded.samples.size() - 2000), 2000);
}
