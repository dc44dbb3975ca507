/*
 * Tests AmrWriter and AmrReader at 8000 Hz mono, where 160 samples make one 20 ms frame and the
 * writer's files are a 6-byte header then 13 bytes per frame. The writer is checked for carrying
 * part frames across any write size, dropping a trailing part frame, doubling samples with
 * saturation, and reporting open and write failures. The reader is checked for frame counts,
 * durations, seeks to whole frames, chunks of up to ten frames, truncated and foreign files,
 * frames of another length, and random data. Most reader tests make their input with writeAmr, so
 * a writer fault shows up there too.
 */
#include "engine/AmrReader.h"
#include "engine/AmrWriter.h"
#include "platform/core/FileOps.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <opencore-amrnb/interf_enc.h>
#include <unistd.h>
#include <vector>

namespace {

// Samples of a sine at an 8000 Hz sample rate; the default peak of 8000 is still within int16
// range once the writer doubles it.
std::vector<int16_t> tone(size_t count, double amplitude = 8000, double frequency = 440)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / 8000));
    return samples;
}

// Writes the samples as an AMR file handed over in buffers of the given size.
void writeAmr(const std::string &path, const std::vector<int16_t> &samples, size_t bufferSamples = 4410)
{
    AmrWriter writer;
    ASSERT_TRUE(writer.open(path)) << writer.error();
    // The last buffer takes what remains: 8159 samples in buffers of 1000 are eight of 1000 and
    // one of 159.
    for (size_t at = 0; at < samples.size(); at += bufferSamples)
        ASSERT_TRUE(writer.write(samples.data() + at, std::min(bufferSamples, samples.size() - at)));
    ASSERT_TRUE(writer.close()) << writer.error();
}

// Decodes a whole file; answers the samples of the frames read.
std::vector<int16_t> decodeAll(AmrReader &reader)
{
    std::vector<int16_t> out;
    AmrReader::Chunk chunk;
    // As in the recorder test, only the filled frames of each chunk are appended, and a return of
    // 0 ends the loop.
    while (const int frames = reader.readChunk(chunk))
        out.insert(out.end(), chunk.begin(), chunk.begin() + frames * AmrReader::kFrameSamples);
    return out;
}

} // namespace

TEST(AmrWriter, OneSecondIsFiftyFramesOfThirteenBytesInAnyBufferSize)
{
    test::TempDir dir;
    // Only 160 and 8000 are multiples of the 160-sample frame, so the other sizes make the writer
    // carry part frames from one write to the next; the same path is rewritten on each pass.
    for (const size_t bufferSamples : {8000u, 4410u, 333u, 160u, 1u}) {
        SCOPED_TRACE(bufferSamples);
        const std::string path = dir.file("one.amr");
        writeAmr(path, tone(8000), bufferSamples);
        const std::string bytes = FileOps::readFile(path).value_or("");
        // 8000 samples are 50 frames: 6 + 50 × 13 = 656 bytes, whatever the buffer size.
        ASSERT_EQ(bytes.size(), 656u);
        EXPECT_EQ(bytes.substr(0, 6), "#!AMR\n");
        for (size_t frame = 6; frame < bytes.size(); frame += 13)
            EXPECT_EQ(uint8_t(bytes[frame]), 0x04) << "frame at " << frame;
    }
}

TEST(AmrWriter, DropsOnlyALastPartFrame)
{
    test::TempDir dir;
    writeAmr(dir.file("short.amr"), tone(8000 + 159), 1000);
    // 8159 samples are 50 whole frames plus 159 left over, which are not written, so the file is
    // still 656 bytes.
    EXPECT_EQ(FileOps::fileSize(dir.file("short.amr")), 656u);
}

TEST(AmrWriter, DoublesSamplesWithSaturation)
{
    const std::pair<int16_t, int16_t> cases[] = {
        {0, 0}, {10000, 20000}, {16382, 32764}, {16383, 32766}, {16384, 32767}, {20000, 32767},
        {32767, 32767}, {-16382, -32764}, {-16383, -32766}, {-16384, -32768}, {-20000, -32768},
        {-32768, -32768},
    };
    // amplify doubles and clamps to the int16 range: 16383 gives 32766, 16384 would be 32768 and
    // becomes 32767, while -16384 gives exactly -32768.
    for (const auto &[in, out] : cases)
        EXPECT_EQ(AmrWriter::amplify(in), out) << in;
}

TEST(AmrWriter, ReportsAFileThatCannotBeCreated)
{
    test::TempDir dir;
    AmrWriter writer;
    // The directory does not exist, so open fails and sets an error; a write after it fails too,
    // and no file appears.
    EXPECT_FALSE(writer.open(dir.file("missing/x.amr")));
    EXPECT_FALSE(writer.error().empty());
    const auto samples = tone(320);
    EXPECT_FALSE(writer.write(samples.data(), samples.size()));
    EXPECT_FALSE(FileOps::exists(dir.file("missing/x.amr")));
}

TEST(AmrWriter, ReportsAFullDisk)
{
    // /dev/full can be opened but rejects writes for lack of space, so open succeeds and the
    // failure has to show later.
    if (!FileOps::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    AmrWriter writer;
    ASSERT_TRUE(writer.open("/dev/full")); // the header waits in the stream's buffer
    const auto samples = tone(8000 * 60);
    // 480000 samples are 3000 frames, 39000 bytes; the failure may surface in write or in close,
    // so both are checked under &&.
    const bool written = writer.write(samples.data(), samples.size()) && writer.close();
    EXPECT_FALSE(written);
    EXPECT_FALSE(writer.error().empty());
    // After the failure the writer no longer counts as open.
    EXPECT_FALSE(writer.isOpen());
}

TEST(AmrReader, RoundTripKeepsTheToneAtTwiceItsLevel)
{
    test::TempDir dir;
    writeAmr(dir.file("tone.amr"), tone(16000, 4000));
    AmrReader reader;
    ASSERT_TRUE(reader.open(dir.file("tone.amr"))) << reader.error();
    // 16000 samples make 100 frames.
    EXPECT_EQ(reader.frameCount(), 100);
    const auto decoded = decodeAll(reader);
    ASSERT_EQ(decoded.size(), 16000u);
    // The encoder doubles the level; a 4.75 kbit/s codec keeps the level of a steady tone
    // roughly, after its start-up frames.
    const double level = test::rms({decoded.begin() + 1600, decoded.end()});
    // The first 1600 samples, 10 frames, are skipped. The accepted band around the doubled tone's
    // RMS of 8000/√2 ≈ 5657 is about 3394 to 7920.
    EXPECT_GT(level, 0.6 * 8000 / std::sqrt(2));
    EXPECT_LT(level, 1.4 * 8000 / std::sqrt(2));
}

TEST(AmrReader, TimesAndSeeksCountTwentyMillisecondFrames)
{
    test::TempDir dir;
    writeAmr(dir.file("ten.amr"), tone(80000)); // 500 frames, 6500 data bytes
    AmrReader reader;
    ASSERT_TRUE(reader.open(dir.file("ten.amr")));
    // 500 frames at 50 per second give exactly 10 s; playerDuration is 0.6 s longer, as the
    // truncated file's 0.0 and 0.6 also show.
    EXPECT_EQ(reader.duration(), 10.0);
    EXPECT_DOUBLE_EQ(reader.playerDuration(), 10.6);
    EXPECT_EQ(reader.currentTime(), 0.0);

    struct Case {
        double seek;
        int64_t frame;
    };
    // A seek lands on frame floor(t × 50): 3.7 gives 185, 0.019 gives 0 and 9.99 gives 499. Times
    // from 10.0 to 10.6 stay at the end frame 500, while times past 10.6, negative times and NaN
    // go to frame 0.
    const Case cases[] = {
        {3.7, 185}, // byte 2405 of the data
        {0.019, 0}, {0.02, 1}, {9.99, 499}, {10.0, 500}, {10.6, 500},
        {10.61, 0}, {20, 0}, {-1, 0}, {-0.01, 0}, {NAN, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seek);
        // Seeking to 2.0 first puts the position at frame 100, so a case expecting 0 shows the
        // seek moving there rather than leaving the position as it was.
        reader.seek(2.0); // somewhere else first
        reader.seek(c.seek);
        EXPECT_EQ(reader.position(), c.frame);
        EXPECT_DOUBLE_EQ(reader.currentTime(), c.frame / 50.0);
    }
    // A read after a seek goes on from that frame.
    reader.seek(3.7);
    AmrReader::Chunk chunk;
    // A chunk is ten frames: 185 + 10 = 195, which is 3.9 s.
    EXPECT_EQ(reader.readChunk(chunk), 10);
    EXPECT_DOUBLE_EQ(reader.currentTime(), 3.9);
    reader.seek(10.0);
    // From the end frame 500 nothing is left to read.
    EXPECT_EQ(reader.readChunk(chunk), 0);
}

// A seek starts the decoder afresh: playing from the start again, after a pause later in the
// file, gives exactly what the first play gave (a decoder state carried over garbled it).
TEST(AmrReader, ASeekBackDecodesAsTheFirstReadDid)
{
    test::TempDir dir;
    writeAmr(dir.file("tone.amr"), tone(12000));
    AmrReader reader;
    ASSERT_TRUE(reader.open(dir.file("tone.amr")));
    const auto first = decodeAll(reader);
    for (const double pausedAt : {0.2, 0.6, 1.0}) {
        SCOPED_TRACE(pausedAt);
        reader.seek(0);
        AmrReader::Chunk chunk;
        // Chunks are 10 frames, 0.2 s, so the loop stops at the first chunk boundary at or past
        // pausedAt; even the 1.0 case ends inside the 1.5 s file.
        while (reader.currentTime() < pausedAt && reader.readChunk(chunk) > 0) {
        }
        reader.seek(reader.currentTime()); // what a pause does
        reader.seek(0);
        // After the seek back, decoding must match the first pass sample for sample.
        EXPECT_EQ(decodeAll(reader), first);
    }
}

TEST(AmrReader, ChunksOfTenFramesEndWithTheRest)
{
    test::TempDir dir;
    // 54 frames read as five chunks of 10 and one of 4.
    writeAmr(dir.file("odd.amr"), tone(54 * 160));
    AmrReader reader;
    ASSERT_TRUE(reader.open(dir.file("odd.amr")));
    AmrReader::Chunk chunk;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reader.readChunk(chunk), 10);
    // Filled with 1 so the test can see the reader clear the unused tail: the last read uses 4 ×
    // 160 = 640 samples, and the rest must be 0.
    chunk.fill(1);
    EXPECT_EQ(reader.readChunk(chunk), 4);
    EXPECT_TRUE(std::all_of(chunk.begin() + 640, chunk.end(), [](int16_t s) { return s == 0; }));
    EXPECT_EQ(reader.readChunk(chunk), 0);
    // Reads at the end keep returning 0.
    EXPECT_EQ(reader.readChunk(chunk), 0);
}

TEST(AmrReader, AFileCutInsideAFrameKeepsItsWholeFrames)
{
    test::TempDir dir;
    writeAmr(dir.file("cut.amr"), tone(8000));
    // 649 = 49 × 13 + 12, so the last frame is cut 1 byte short.
    ASSERT_EQ(::truncate(dir.file("cut.amr").c_str(), 6 + 649), 0); // 49 frames and 12 bytes
    AmrReader reader;
    ASSERT_TRUE(reader.open(dir.file("cut.amr")));
    EXPECT_TRUE(reader.truncated());
    EXPECT_EQ(reader.frameCount(), 49);
    // A truncated file reports a duration of 0, while its 49 whole frames, 7840 samples, still
    // decode.
    EXPECT_EQ(reader.duration(), 0.0);
    EXPECT_DOUBLE_EQ(reader.playerDuration(), 0.6);
    EXPECT_EQ(decodeAll(reader).size(), 49u * 160);
}

TEST(AmrReader, ReadsTwelvePointTwoKbitFramesWithTheirTrueLength)
{
    test::TempDir dir;
    const std::string path = dir.file("mr122.amr");
    {
        std::string bytes = "#!AMR\n";
        // Frames are built with the opencore encoder directly in mode MR122; here they are 32
        // bytes with first byte 0x3C, not the 13 bytes AmrWriter writes.
        void *encoder = Encoder_Interface_init(0);
        auto samples = tone(8000 * 2, 8000);
        unsigned char frame[64];
        for (size_t at = 0; at < samples.size(); at += 160) {
            const int size = Encoder_Interface_Encode(encoder, MR122, samples.data() + at, frame, 0);
            ASSERT_EQ(size, 32);
            ASSERT_EQ(frame[0], 0x3C);
            bytes.append(reinterpret_cast<char *>(frame), size);
        }
        Encoder_Interface_exit(encoder);
        test::writeFile(path, bytes);
    }
    AmrReader reader;
    ASSERT_TRUE(reader.open(path));
    // 100 frames of 32 bytes must count as 100 frames of 20 ms, so the reader has to step 32 bytes
    // per frame here, not 13.
    EXPECT_EQ(reader.frameCount(), 100);
    EXPECT_EQ(reader.duration(), 2.0);
    reader.seek(1.5);
    // 1.5 × 50 = 75.
    EXPECT_EQ(reader.position(), 75);
    reader.seek(0);
    const auto decoded = decodeAll(reader);
    ASSERT_EQ(decoded.size(), 16000u);
    EXPECT_GT(test::rms({decoded.begin() + 1600, decoded.end()}), 0.6 * 8000 / std::sqrt(2));
}

TEST(AmrReader, RefusesFilesWithoutTheHeader)
{
    test::TempDir dir;
    test::writeFile(dir.file("empty.amr"), "");
    test::writeFile(dir.file("short.amr"), "#!AM");
    test::writeFile(dir.file("text.amr"), "Hello, this is not audio.\n");
    test::writeFile(dir.file("wide.amr"), "#!AMR-WB\n");
    // An empty file, a cut header, text, a wide-band header and a missing file are all refused;
    // the reader then reads nothing and seeks leave the time at 0.
    for (const char *name : {"empty.amr", "short.amr", "text.amr", "wide.amr", "missing.amr"}) {
        SCOPED_TRACE(name);
        AmrReader reader;
        EXPECT_FALSE(reader.open(dir.file(name)));
        EXPECT_FALSE(reader.error().empty());
        EXPECT_FALSE(reader.isOpen());
        AmrReader::Chunk chunk;
        EXPECT_EQ(reader.readChunk(chunk), 0);
        reader.seek(1);
        EXPECT_EQ(reader.currentTime(), 0.0);
    }
}

TEST(AmrReader, DecodesRandomFramesWithoutFault)
{
    test::TempDir dir;
    std::string bytes = "#!AMR\n";
    uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        // A fixed-seed linear congruential generator, so the noise is the same in every run; each
        // byte is the top 8 bits of the state.
        state = state * 1664525 + 1013904223;
        bytes += char(state >> 24);
    }
    test::writeFile(dir.file("noise.amr"), bytes);
    AmrReader reader;
    ASSERT_TRUE(reader.open(dir.file("noise.amr")));
    // Whatever frames the reader finds in the noise must each decode to 160 samples.
    EXPECT_GT(reader.frameCount(), 0);
    EXPECT_EQ(int64_t(decodeAll(reader).size()), reader.frameCount() * 160);
    reader.seek(reader.duration() / 2);
    // A seek to half the duration lands on floor(duration / 2 × 50).
    EXPECT_EQ(reader.position(), int64_t(std::floor(reader.duration() / 2 * 50)));
}
