/*
 * Checks the audio decoder's reads and seeks on files generated with test::makeMedia. readAll
 * pulls interleaved frames until it reaches a limit or read returns zero or less. It sizes its
 * buffer in samples (frames times channels) and trims it to what arrived. The seek test compares,
 * for each format, the 2000 frames a fresh decoder reads after seek with the same stretch of a
 * linear read. Other tests cover the end of file, a header-only AMR file and files that must not
 * open.
 */
#include "platform/media/AudioFileDecoder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<int16_t> readAll(AudioFileDecoder &decoder, size_t limit)
{
    std::vector<int16_t> all(limit * size_t(decoder.format().channels));
    size_t got = 0;
    long n;
    // read counts frames, so the write position in the interleaved buffer is got times the channel
    // count.
    while (got < limit && (n = decoder.read(all.data() + got * size_t(decoder.format().channels), limit - got)) > 0)
        got += size_t(n);
    all.resize(got * size_t(decoder.format().channels));
    return all;
}

} // namespace

TEST(AudioFileDecoder, SeeksLandOnTheExactFrameInEveryFormat)
{
    struct Case {
        const char *name;
        std::vector<std::string> options;
        int tolerance; // lossy decoders may differ by a little after a restart
    };
    const std::vector<Case> cases = {
        {"tone.wav", {"-ac", "2", "-ar", "44100"}, 0},
        {"tone.m4a", {"-ac", "1", "-ar", "44100", "-c:a", "aac"}, 64},
        {"tone.mp3", {"-ac", "1", "-ar", "44100", "-c:a", "libmp3lame"}, 64},
        {"tone.aac", {"-ac", "1", "-ar", "44100", "-c:a", "aac", "-f", "adts"}, 64},
        {"tone.caf", {"-ac", "1", "-ar", "44100", "-c:a", "alac"}, 0},
        {"tone.flac", {"-ac", "2", "-ar", "48000"}, 0},
    };
    test::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(test::makeMedia("sine=frequency=523:duration=6,volume=0.5", c.options, path));
        AudioFileDecoder linear;
        ASSERT_TRUE(linear.open(path, nullptr));
        const int channels = linear.format().channels;
        // 10 s at 48000 Hz is more frames than any 6 s file here holds, so this reads each file
        // whole.
        const auto whole = readAll(linear, 10 * 48000);
        for (const double seconds : {4.321, 0.0105, 2.5}) {
            AudioFileDecoder decoder;
            ASSERT_TRUE(decoder.open(path, nullptr));
            // Truncated to a whole frame: 4.321 s at 44100 Hz is frame 190556, and 0.0105 s at
            // 48000 Hz is frame 504.
            const auto frame = int64_t(seconds * decoder.format().sampleRate);
            decoder.seek(frame);
            const auto part = readAll(decoder, 2000);
            ASSERT_EQ(part.size(), 2000u * channels);
            int worst = 0;
            for (size_t i = 0; i < part.size(); ++i)
                worst = std::max(worst, std::abs(part[i] - whole[size_t(frame) * channels + i]));
            EXPECT_LE(worst, c.tolerance) << "at " << seconds << " s";
        }
    }
}

TEST(AudioFileDecoder, ReadsTheSamplesAndReportsTheEnd)
{
    test::TempDir dir;
    const std::string path = dir.file("count.wav");
    // Sample n is n mod 32000, scaled so that the decoded int16 equals that count; 3 s at 8000 Hz
    // gives 24000 samples.
    ASSERT_TRUE(test::makeMedia("aevalsrc=exprs=mod(n\\,32000)/32768:s=8000:d=3", {"-c:a", "pcm_s16le"}, path));
    AudioFileDecoder decoder;
    ASSERT_TRUE(decoder.open(path, nullptr));
    EXPECT_EQ(decoder.format(), (PcmFormat{8000, 1}));
    const auto all = readAll(decoder, 100000);
    ASSERT_EQ(all.size(), 24000u);
    EXPECT_EQ(all[12345], 12345);
    int16_t sample;
    EXPECT_EQ(decoder.read(&sample, 1), 0);
    decoder.seek(30000); // beyond the end
    EXPECT_EQ(decoder.read(&sample, 1), 0);
}

// A file with a header and no audio reads nothing, without touching memory it does not have.
TEST(AudioFileDecoder, AnAmrFileOfOnlyItsHeaderReadsNothing)
{
    test::TempDir dir;
    test::writeFile(dir.file("empty.amr"), "#!AMR\n");
    AudioFileDecoder decoder;
    // Failing to open is accepted; only a successful open must go on to read zero frames.
    if (!decoder.open(dir.file("empty.amr"), nullptr))
        return;
    int16_t sample = 0;
    EXPECT_EQ(decoder.read(&sample, 1), 0);
}

TEST(AudioFileDecoder, FilesWithoutAudioDoNotOpen)
{
    test::TempDir dir;
    test::writeFile(dir.file("text.mp3"), "not audio at all");
    for (const std::string name : {"missing.wav", "text.mp3"}) {
        AudioFileDecoder decoder;
        std::string error;
        EXPECT_FALSE(decoder.open(dir.file(name), &error)) << name;
        // Both failures must name the file in the error text.
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}
