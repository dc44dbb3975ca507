/*
 * Tests the volume envelope of one mix input. volumeAt is checked on steps set with setVolume and
 * ramps set with setVolumeRamp, and on a step replaced at the same time. parametersFor is checked
 * for lookup by number, and apply must scale a block sample by sample by the same envelope.
 */
#include "platform/media/AudioMix.h"

#include <gtest/gtest.h>

TEST(AudioMix, StepsRampsAndTheValueAfterARamp)
{
    AudioMixInputParameters parameters(3);
    // With nothing set, the volume is 1.
    EXPECT_EQ(parameters.volumeAt(MediaTime::make(5, 1)), 1.0f);
    parameters.setVolume(0.4f, MediaTime());
    // The ramp runs from 0 to 1, starting at 2 s and lasting 4 s. So 3 s gives 0.25 and 5 s gives
    // 0.75, and from 6 s the end value 1 holds until the step at 8 s.
    parameters.setVolumeRamp(0.0f, 1.0f, {MediaTime::make(2, 1), MediaTime::make(4, 1)});
    parameters.setVolume(0.25f, MediaTime::make(8, 1));
    struct Case {
        double seconds;
        float volume;
    };
    for (const Case c : {Case{0, 0.4f}, Case{1.9, 0.4f}, Case{2, 0.0f}, Case{3, 0.25f}, Case{5, 0.75f}, Case{6, 1.0f},
                         Case{7.9, 1.0f}, Case{8, 0.25f}, Case{100, 0.25f}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_FLOAT_EQ(parameters.volumeAt(MediaTime::withSeconds(c.seconds, 1000)), c.volume);
    }
    // A change at the same time replaces the earlier one.
    parameters.setVolume(0.9f, MediaTime());
    EXPECT_FLOAT_EQ(parameters.volumeAt(MediaTime::make(1, 1)), 0.9f);

    AudioMix mix{{parameters}};
    EXPECT_EQ(mix.parametersFor(3), &mix.inputParameters[0]);
    EXPECT_EQ(mix.parametersFor(1), nullptr);
}

TEST(AudioMix, ApplyFollowsTheEnvelopeSampleBySample)
{
    AudioMixInputParameters parameters(1);
    parameters.setVolume(0.5f, MediaTime::make(100, 1000));
    parameters.setVolumeRamp(0.0f, 2.0f, {MediaTime::make(250, 1000), MediaTime::make(500, 1000)});
    const int rate = 8000;
    std::vector<float> samples(rate, 1.0f);
    for (int first : {0, 1234}) {
        std::vector<float> block(samples.begin(), samples.begin() + 5000);
        // first is the frame index of block[0] at rate, so with 1234 the block starts at 0.15425
        // s. The input is all ones, so each output equals the volume at its own time.
        parameters.apply(block.data(), int(block.size()), first, rate);
        for (int i = 0; i < 5000; ++i)
            ASSERT_FLOAT_EQ(block[i], parameters.volumeAt(MediaTime::make(first + i, rate))) << first + i;
    }
}
