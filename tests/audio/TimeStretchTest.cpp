#include "platform/audio/TimeStretch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// A block of any length comes out stretched but for a little audio held back, which finish()
// gives; the tone keeps its pitch. What is held back is what a player waits for at the end of
// its audio, so it stays under a tenth of a second of input whatever the block size.
TEST(TimeStretch, HoldsBackLessThanATenthOfASecondOfABlock)
{
    struct Case {
        int sampleRate;
        int channels;
        double tempo;
        double blockSeconds;
    };
    for (const Case c : {Case{8000, 1, 2.0, 0.2}, Case{8000, 1, 0.5, 0.6}, Case{44100, 1, 2.0, 0.25},
                         Case{44100, 2, 1.5, 1.0}, Case{44100, 1, 0.5, 0.1}}) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.channels << " channels, tempo " << c.tempo
                                        << ", blocks of " << c.blockSeconds << " s");
        TimeStretch stretch({c.sampleRate, c.channels}, c.tempo);
        ASSERT_TRUE(stretch.valid()) << stretch.error();
        const auto blockFrames = size_t(c.blockSeconds * c.sampleRate);
        const std::vector<int16_t> block = test::tone(440, c.sampleRate, c.channels, blockFrames);
        std::vector<int16_t> out;
        for (int i = 1; i <= 3; ++i) {
            stretch.process(block.data(), blockFrames, out);
            const double heldSeconds = (double(i) * c.blockSeconds) - double(out.size() / size_t(c.channels)) * c.tempo / c.sampleRate;
            EXPECT_LT(heldSeconds, 0.1) << "after block " << i;
        }
        stretch.finish(out);
        EXPECT_NEAR(double(out.size() / size_t(c.channels)) * c.tempo / c.sampleRate, 3 * c.blockSeconds, 0.02);
        EXPECT_NEAR(test::measuredFrequency(out, c.sampleRate, c.channels), 440, 4);
    }
}
