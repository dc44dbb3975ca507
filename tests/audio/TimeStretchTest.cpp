#include "platform/audio/TimeStretch.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

// A block of any length comes out stretched but for a little audio held back, which finish()
// gives; the tone keeps its pitch. What is held back is what a player waits for at the end of
// its audio, so it stays under a tenth of a second of input whatever the block size. The whole
// output lasts exactly as long as the input over the tempo, and the tone still sounds a tenth of
// a second before its end (at half speed the stretcher's tone fades out a few hundredths early).
TEST(TimeStretch, HoldsBackLessThanATenthOfASecondOfABlock)
{
    struct Case {
        int sampleRate;
        int channels;
        double tempo;
        double blockSeconds;
        int blocks;
        bool tempoChanged; // set on a stretcher made at tempo 1, as a player does
    };
    for (const Case c : {Case{8000, 1, 2.0, 0.2, 3, false}, Case{8000, 1, 0.5, 0.6, 3, false},
                         Case{44100, 1, 2.0, 0.25, 3, false}, Case{44100, 2, 1.5, 1.0, 3, false},
                         Case{44100, 1, 0.5, 0.1, 3, false}, Case{44100, 1, 2.0, 0.25, 12, true},
                         Case{44100, 1, 1.5, 0.25, 12, true}, Case{8000, 1, 0.5, 0.25, 12, true}}) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.channels << " channels, tempo " << c.tempo
                                        << ", " << c.blocks << " blocks of " << c.blockSeconds << " s"
                                        << (c.tempoChanged ? ", tempo set after making" : ""));
        TimeStretch stretch({c.sampleRate, c.channels}, c.tempoChanged ? 1.0 : c.tempo);
        stretch.setTempo(c.tempo);
        ASSERT_TRUE(stretch.valid()) << stretch.error();
        const auto blockFrames = size_t(c.blockSeconds * c.sampleRate);
        const std::vector<int16_t> block = test::tone(440, c.sampleRate, c.channels, blockFrames);
        std::vector<int16_t> out;
        for (int i = 1; i <= c.blocks; ++i) {
            stretch.process(block.data(), blockFrames, out);
            const double heldSeconds = (double(i) * c.blockSeconds) - double(out.size() / size_t(c.channels)) * c.tempo / c.sampleRate;
            EXPECT_LT(heldSeconds, 0.1) << "after block " << i;
        }
        stretch.finish(out);
        const auto frames = out.size() / size_t(c.channels);
        EXPECT_EQ(frames, size_t(std::llround(double(size_t(c.blocks) * blockFrames) / c.tempo)));
        EXPECT_NEAR(test::measuredFrequency(out, c.sampleRate, c.channels), 440, 4);
        const size_t piece = size_t(c.sampleRate / 100) * size_t(c.channels);
        ASSERT_GE(out.size(), 10 * piece);
        EXPECT_NEAR(test::rms({out.data() + out.size() - 10 * piece, piece}), 16384 / std::sqrt(2.0), 2000)
            << "100 to 90 ms before the end";
    }
}
