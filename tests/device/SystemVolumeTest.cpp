// The system output volume on the private PulseAudio server's default sink.
#include "platform/services/PulseSystemVolume.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(PulseSystemVolume, SetsAndReadsTheDefaultSinkVolumeClampedToOne)
{
    PulseSystemVolume volume;
    // The server outlives the test: the tests that measure what they play after it hear the
    // sink at the level it had before.
    const auto before = volume.volume();
    ASSERT_TRUE(before.has_value());
    struct Restore {
        PulseSystemVolume &volume;
        float level;
        ~Restore() { volume.setVolume(level); }
    } restore{volume, *before};
    struct Case {
        float set;
        float read;
    };
    for (const Case c : {Case{0.3f, 0.3f}, Case{1.0f, 1.0f}, Case{1.7f, 1.0f}, Case{-0.5f, 0.0f}, Case{0.75f, 0.75f}}) {
        ASSERT_TRUE(volume.setVolume(c.set)) << c.set;
        const auto read = volume.volume();
        ASSERT_TRUE(read.has_value()) << c.set;
        EXPECT_NEAR(*read, c.read, 0.001) << c.set;
    }
}

TEST(PulseSystemVolume, WithoutAServerItAnswersNothingAndChangesNothing)
{
    setenv("PULSE_SERVER", "unix:/nonexistent/voicerec-no-server", 1);
    PulseSystemVolume volume;
    EXPECT_FALSE(volume.volume().has_value());
    EXPECT_FALSE(volume.setVolume(0.5f));
}
