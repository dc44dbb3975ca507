#include "platform/media/AudioFileWriter.h"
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
        ASSERT_TRUE(writer.open(dir.file("out" + std::to_string(n++)), type, 44100, &error)) << error;
        EXPECT_EQ(!writer.magicCookie().empty(), hasCookie) << n;
        const std::vector<int16_t> samples(5000, 1000);
        EXPECT_TRUE(writer.write(samples.data(), samples.size()));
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
    EXPECT_EQ(error.rfind("Could not create ", 0), 0u) << error;
    EXPECT_FALSE(writer.isOpen());
    const int16_t sample = 0;
    EXPECT_FALSE(writer.write(&sample, 1));
}
