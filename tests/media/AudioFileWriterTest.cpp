/*
 * Tests the file writer. For each container type, open at 44100 Hz must succeed, and a magic
 * cookie must be present for exactly the coded formats. write, samplesWritten and close must then
 * agree. A path that cannot be created gives an error starting with "Could not create " and a
 * writer that refuses writes. The last test writes the same M4A or MP4 twice, once plainly and
 * once with a RecordingJournal attached. It then uses ffprobe through probe, and ExactDuration, to
 * check that the journaled file plays while it is written and matches the plain one in length once
 * closed.
 */
#include "platform/core/FileOps.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/ExactDuration.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(AudioFileWriter, CookiesOfTheCodedFormatsAndNoneForPcm)
{
    test::TempDir dir;
    const std::pair<AudioFileWriter::Type, bool> cases[] = {
        {AudioFileWriter::Type::ADTS, true}, {AudioFileWriter::Type::M4A, true},   {AudioFileWriter::Type::MPEG4, true},
        {AudioFileWriter::Type::CAF, true},  {AudioFileWriter::Type::AIFF, false}, {AudioFileWriter::Type::WAVE, false},
    };
    int n = 0;
    for (const auto &[type, hasCookie] : cases) {
        AudioFileWriter writer;
        std::string error;
        // n is incremented inside the file name, so the message on the next line shows the case's
        // 1-based position.
        ASSERT_TRUE(writer.open(dir.file("out" + std::to_string(n++)), type, 44100, &error)) << error;
        EXPECT_EQ(!writer.magicCookie().empty(), hasCookie) << n;
        const std::vector<int16_t> samples(5000, 1000);
        EXPECT_TRUE(writer.write(samples.data(), samples.size()));
        // samplesWritten counts the 5000 mono samples passed to write.
        EXPECT_EQ(writer.samplesWritten(), 5000);
        EXPECT_TRUE(writer.close(&error)) << error;
        EXPECT_FALSE(writer.isOpen());
    }
}

TEST(AudioFileWriter, AFileThatCannotBeCreatedIsAClearError)
{
    test::TempDir dir;
    AudioFileWriter writer;
    std::string error;
    EXPECT_FALSE(writer.open(dir.file("missing/folder/out.wav"), AudioFileWriter::Type::WAVE, 44100, &error));
    // rfind starting at position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(error.rfind("Could not create ", 0), 0u) << error;
    EXPECT_FALSE(writer.isOpen());
    const int16_t sample = 0;
    // After a failed open, write returns false.
    EXPECT_FALSE(writer.write(&sample, 1));
}

namespace {
// ffprobe's view of a file's audio stream: "duration_ts|nb_frames" and the top-level boxes.
std::string probe(const std::string &path, const char *entries)
{
    return test::output({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", entries, "-of",
                             "csv=p=0", path});
}
} // namespace

// A durable M4A/MP4 is readable on disk while it is written, and closes as a standard file
// (no fragments) that reads as the same length as one written in one piece.
TEST(AudioFileWriter, ADurableMp4IsReadableWhileWrittenAndStandardWithItsExactLengthOnceClosed)
{
    test::TempDir dir;
    const std::vector<int16_t> quarter(11025, 3000);
    const std::vector<int16_t> rest(1234, -3000);
    // Eight writes of 11025 samples (2 s at 44100 Hz) plus 1234 more give 89434 samples, about
    // 2.028 s.
    const int64_t total = 8 * 11025 + 1234;
    for (const auto &[type, extension] : {std::pair{AudioFileWriter::Type::M4A, ".m4a"},
                                          std::pair{AudioFileWriter::Type::MPEG4, ".mp4"}}) {
        SCOPED_TRACE(extension);
        const std::string plain = dir.file(std::string("plain") + extension);
        const std::string durable = dir.file(std::string("durable") + extension);
        RecordingJournal journal;
        AudioFileWriter plainWriter, durableWriter;
        // The journal is attached before open; the plain writer has none and serves as the
        // reference.
        durableWriter.setJournal(&journal);
        ASSERT_TRUE(plainWriter.open(plain, type, 44100));
        ASSERT_TRUE(durableWriter.open(durable, type, 44100));
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(plainWriter.write(quarter.data(), quarter.size()));
            ASSERT_TRUE(durableWriter.write(quarter.data(), quarter.size()));
        }
        EXPECT_TRUE(journal.isOpen());
        // What is on disk now plays for all but the encoder's last frames.
        const std::string copy = dir.file(std::string("copy") + extension);
        // A copy of the file is probed while the writer still holds it open.
        ASSERT_EQ(FileOps::copyFile(durable, copy), 0);
        // At least 1.9 s of the 2 s written so far must already play.
        EXPECT_GE(std::stod(probe(copy, "format=duration")), 1.9);

        ASSERT_TRUE(plainWriter.write(rest.data(), rest.size()));
        ASSERT_TRUE(durableWriter.write(rest.data(), rest.size()));
        std::string error;
        ASSERT_TRUE(plainWriter.close(&error)) << error;
        ASSERT_TRUE(durableWriter.close(&error)) << error;
        EXPECT_FALSE(journal.isOpen()) << "a file finished whole drops its journal";
        // The stream's duration_ts and the container duration are compared as ffprobe's text.
        EXPECT_EQ(probe(durable, "stream=duration_ts:format=duration"), probe(plain, "stream=duration_ts:format=duration"));
        EXPECT_EQ(ExactDuration::measure(durable), ExactDuration::measure(plain));
        // The closed file's length must lie within 1.5 samples of 89434 / 44100 seconds.
        EXPECT_NEAR(ExactDuration::measure(durable), double(total) / 44100, 1.5 / 44100);
        // No "moof" box in the file's bytes means the closed file is not fragmented.
        EXPECT_EQ(FileOps::readFile(durable).value_or("").find("moof"), std::string::npos);
    }
}
