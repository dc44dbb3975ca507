/*
 * Tests the table of media containers. Each row's extensions lead back to that same row. Each
 * container the file writer writes holds the row's codec, as ffprobe reports it, and the writer
 * refuses containers it does not write with an explaining error. A recording whose extension no
 * row names is left untouched by repair.
 */
#include "platform/core/FileOps.h"
#include "platform/media/AudioFileWriter.h"
#include "platform/media/MediaFormats.h"
#include "platform/media/RecordingRepair.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using MediaFormats::Container;

// Every container the file writer writes comes out carrying the codec its row names, and is
// found again by each of its extensions; the app's own encoders' containers are refused by it.
TEST(MediaFormats, EachWrittenContainerCarriesItsCodecAndIsFoundByItsExtensions)
{
    test::TempDir dir;
    for (Container container : {Container::MP3, Container::ADTS, Container::MPEG4, Container::M4A, Container::QuickTime,
                                Container::CAF, Container::AIFF, Container::WAVE, Container::AMR}) {
        const MediaFormats::ContainerFormat &row = MediaFormats::get(container);
        SCOPED_TRACE(row.muxer);
        EXPECT_EQ(row.container, container);
        for (std::string_view extension : row.extensions) {
            // Rows may hold empty extension slots, which are skipped; an empty extension finds no
            // row, as checked after the loop.
            if (!extension.empty()) {
                EXPECT_EQ(MediaFormats::withExtension(extension), &row) << extension;
            }
        }
        // The row's first extension names the output file, so every row checked here needs at
        // least one.
        const std::string path = dir.file(std::string("out.") + std::string(row.extensions[0]));
        AudioFileWriter writer;
        std::string error;
        if (!row.writtenByFileWriter) {
            EXPECT_FALSE(writer.open(path, container, 44100, &error));
            // A refused open must say why, and the check matches the writer's wording.
            EXPECT_NE(error.find("does not write"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(writer.open(path, container, 44100, &error)) << error;
        // A tenth of a second of constant samples at 44100 Hz, which is 4410 frames.
        const std::vector<int16_t> samples(4410, 1000);
        ASSERT_TRUE(writer.write(samples.data(), samples.size()));
        ASSERT_TRUE(writer.close(&error)) << error;
        const std::string codec = test::output({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                                "stream=codec_name", "-of", "default=nw=1:nk=1", path});
        // With nw=1:nk=1, ffprobe prints the bare codec name followed by a newline.
        EXPECT_EQ(codec, std::string(MediaFormats::codecName(row.codec)) + "\n");
    }
    EXPECT_EQ(MediaFormats::withExtension(""), nullptr);
    EXPECT_EQ(MediaFormats::withExtension("ogg"), nullptr);
    EXPECT_EQ(MediaFormats::withExtension("AIF"), nullptr) << "extensions are asked lower-cased";
}

TEST(MediaFormats, ARecordingOfAnExtensionNoRecorderWritesIsNotRepairedAsAnotherFormat)
{
    test::TempDir dir;
    const std::string path = dir.file("cut.ogg");
    // 4096 filler bytes under an .ogg name; the size check at the end shows that repair neither
    // cut nor rewrote the file.
    test::writeFile(path, std::string(4096, 'x'));
    RecordingJournal::Entry entry;
    entry.path = path;
    std::string error;
    EXPECT_FALSE(RecordingRepair::repair(entry, &error));
    EXPECT_NE(error.find("no recording is written in this format"), std::string::npos) << error;
    EXPECT_EQ(FileOps::fileSize(path).value_or(0), 4096u) << "the file is left as it was";
}
