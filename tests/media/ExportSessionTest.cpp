/*
 * Checks which file types the export session offers for a one-second WAV asset: two at the 640x480
 * preset and none at a preset it does not know. An override replaces that list until it is cleared
 * with nullopt.
 */
#include "platform/media/ExportSession.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(ExportSession, ListsMpeg4AndQuickTimeAtThe640x480Preset)
{
    test::TempDir dir;
    ASSERT_TRUE(test::makeMedia("sine=duration=1", {"-c:a", "pcm_s16le"}, dir.file("a.wav")));
    const auto asset = Asset::withPath(dir.file("a.wav"));
    EXPECT_EQ(ExportSession::supportedFileTypes(*asset, ExportSession::kPreset640x480),
              (std::vector<std::string>{"mp4", "mov"}));
    EXPECT_TRUE(ExportSession::supportedFileTypes(*asset, "1920x1080").empty());

    ExportSession::overrideSupportedFileTypes(std::vector<std::string>{"mov"});
    EXPECT_EQ(ExportSession::supportedFileTypes(*asset, ExportSession::kPreset640x480), std::vector<std::string>{"mov"});
    // The override is set on the class itself, not on one asset, so it is cleared before the test
    // ends.
    ExportSession::overrideSupportedFileTypes(std::nullopt);
    EXPECT_EQ(ExportSession::supportedFileTypes(*asset, ExportSession::kPreset640x480).size(), 2u);
}
