#include "platform/media/ExactDuration.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// Exact lengths of the formats whose containers state them and of those FFmpeg can only
// estimate. Encoders add their delay and padding, so the bound is one codec frame.
TEST(ExactDuration, MeasuresEachContainer)
{
    struct Case {
        const char *name;
        std::vector<std::string> options;
        double frame;
    };
    const std::vector<Case> cases{
        {"tone.wav", {"-ac", "1"}, 0.0001},
        {"tagged.mp3", {"-ac", "1", "-c:a", "libmp3lame"}, 1152.0 / 44100 * 2},
        {"untagged.mp3", {"-ac", "1", "-c:a", "libmp3lame", "-write_xing", "0"}, 1152.0 / 44100 * 2},
        {"tone.aac", {"-ac", "1", "-c:a", "aac", "-b:a", "64k"}, 1024.0 / 44100 * 2},
        {"tone.m4a", {"-ac", "1", "-c:a", "aac", "-b:a", "64k"}, 1024.0 / 44100 * 2},
    };
    test::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A long, loud, varying signal makes the bit-rate estimate of ADTS and untagged MP3 wrong.
        ASSERT_TRUE(test::makeMedia("aevalsrc=sin(440*2*PI*t)*0.5+0.4*random(0):s=44100:d=7.5", c.options, dir.file(c.name)));
        EXPECT_NEAR(ExactDuration::of(dir.file(c.name)), 7.5, c.frame);
    }
}

TEST(ExactDuration, UnreadableFilesMeasureZero)
{
    test::TempDir dir;
    test::writeFile(dir.file("text.m4a"), "this is not audio");
    test::writeFile(dir.file("empty.mp3"), "");
    EXPECT_EQ(ExactDuration::of(dir.file("text.m4a")), 0);
    EXPECT_EQ(ExactDuration::of(dir.file("empty.mp3")), 0);
    EXPECT_EQ(ExactDuration::of(dir.file("missing.wav")), 0);
}
