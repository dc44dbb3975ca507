/*
 * Drives an AMRRecorder from a test::VirtualMicrophone that plays a quiet chord, then checks the
 * file it leaves. The checks cover its extension and its exact size of a 6-byte header plus 13
 * bytes per 20 ms frame, with the same leading byte in every frame. Decoding it with AmrReader
 * then checks that the sound recorded is the chord. One test records 12 s straight; the other
 * pauses for 2 s in the middle and expects those seconds to be absent from one continuous file.
 */
#include "engine/AMRRecorder.h"
#include "engine/AmrReader.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "tests/engine/RecorderFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A quiet chord, so that the recorder's doubling keeps its shape.
int16_t quietChord(int64_t index, int rate)
{
    return int16_t(test::chord(index, rate) / 3);
}

std::vector<int16_t> decode(const std::string &path)
{
    AmrReader reader;
    EXPECT_TRUE(reader.open(path)) << reader.error();
    std::vector<int16_t> samples;
    AmrReader::Chunk chunk;
    // Only frames × kFrameSamples samples of each chunk are kept, since the last chunk may be
    // filled only in part; a return of 0 ends the loop.
    while (const int frames = reader.readChunk(chunk))
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + frames * AmrReader::kFrameSamples);
    return samples;
}

void expectFrames(const std::string &path, size_t frames)
{
    const std::string bytes = FileOps::readFile(path).value_or("");
    // The size is exact, for 600 frames 6 + 13 × 600 = 7806 bytes. ASSERT returns from this helper
    // on a mismatch, before the loop below walks the bytes. A missing file reads as empty and
    // fails here.
    ASSERT_EQ(bytes.size(), 6 + 13 * frames);
    EXPECT_EQ(bytes.substr(0, 6), "#!AMR\n");
    for (size_t at = 6; at < bytes.size(); at += 13)
        ASSERT_EQ(uint8_t(bytes[at]), 0x04) << at;
}

} // namespace

// 12 s fill two queue buffers of 44100 samples (275 frames and 100 samples each) and part of a
// third: the rests are carried over, so every 20 ms of the 12 s is in the file.
TEST(AMRRecorder, RecordsEveryWholeFrameAcrossBuffers)
{
    test::VirtualMicrophone microphone(quietChord);
    auto recorder = Recorder::create<AMRRecorder>();
    EXPECT_EQ(recorder->format(), "amr");
    recorder->start();
    microphone.advance(12);
    EXPECT_NEAR(recorder->currentTime(), 12, 0.05);
    recorder->stop();
    EXPECT_EQ(Paths::extension(recorder->audioURL()), "amr");
    // 12 s of 20 ms frames is 600 frames.
    expectFrames(recorder->audioURL(), 600);

    std::vector<int16_t> expected(8000);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = quietChord(int64_t(i) + 48000, 8000);
    const auto decoded = decode(recorder->audioURL());
    const std::vector<int16_t> heard(decoded.begin() + 48000, decoded.end());
    EXPECT_GT(test::correlationPeak(expected, heard, 400), 0.8);
}

TEST(AMRRecorder, PauseAndResumeGiveOneContinuousFile)
{
    test::VirtualMicrophone microphone(quietChord);
    auto recorder = Recorder::create<AMRRecorder>();
    recorder->start();
    microphone.advance(1.5);
    recorder->pause();
    microphone.advance(2);
    recorder->record();
    microphone.advance(1.5);
    recorder->stop();
    // Only the 1.5 s before and the 1.5 s after the pause are recorded: 3 s, 150 frames.
    expectFrames(recorder->audioURL(), 150);
}
