// The rolling waveform: each block becomes one peak, the newest on the right, drawn filled and
// mirrored about the middle line.
#include "platform/ui/WaveformView.h"

#include <QImage>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A block of samples alternating between +amplitude and -amplitude, 512 by default, so its peak is
// the amplitude.
std::vector<float> block(float amplitude, int count = 512)
{
    std::vector<float> samples(count);
    for (int i = 0; i < count; ++i)
        samples[i] = (i % 2 ? -amplitude : amplitude);
    return samples;
}

// Passes the same block to the view the given number of times; each call adds one peak.
void feed(WaveformView &view, float amplitude, int blocks)
{
    const auto samples = block(amplitude);
    for (int i = 0; i < blocks; ++i)
        view.updateBuffer(samples.data(), int(samples.size()));
}

// Matches the plot colour (255,0,0) set in the drawing test, allowing for blending with the black
// background at edges.
bool isPlotColour(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// How far the plot reaches above and below the middle line in one column, in pixels.
std::pair<int, int> extent(const QImage &image, int x)
{
    // The middle row is not counted; each side counts only an unbroken run of plot pixels starting
    // next to it.
    const int middle = image.height() / 2;
    int up = 0, down = 0;
    while (middle - up - 1 >= 0 && isPlotColour(image.pixel(x, middle - up - 1)))
        ++up;
    while (middle + down + 1 < image.height() && isPlotColour(image.pixel(x, middle + down + 1)))
        ++down;
    return {up, down};
}

} // namespace

TEST(WaveformView, ABurstEntersOnTheRightAndScrollsLeftAsLaterBlocksArrive)
{
    WaveformView view;
    view.setPlotType(WaveformView::PlotType::Rolling);
    view.setGain(0.618f);
    view.setRollingHistoryLength(100);

    // 60 silent then 10 loud blocks: peaks 0 to 59 are 0, and 60 to 69 are 1.0 × 0.618.
    feed(view, 0.0f, 60);
    feed(view, 1.0f, 10);
    ASSERT_EQ(view.peaks().size(), 70u);
    EXPECT_FLOAT_EQ(view.peaks().back(), 0.618f);
    EXPECT_FLOAT_EQ(view.peaks()[59], 0.0f);

    feed(view, 0.0f, 50); // the ring holds 100: the oldest 20 silent blocks are gone
    ASSERT_EQ(view.peaks().size(), 100u);
    // Dropping the 20 oldest blocks moves the burst from 60-69 to 40-49.
    EXPECT_FLOAT_EQ(view.peaks()[39], 0.0f);
    EXPECT_FLOAT_EQ(view.peaks()[40], 0.618f);
    EXPECT_FLOAT_EQ(view.peaks()[49], 0.618f);
    EXPECT_FLOAT_EQ(view.peaks()[50], 0.0f);
}

TEST(WaveformView, LoudBlocksAreClampedAfterTheGain)
{
    WaveformView view;
    view.setPlotType(WaveformView::PlotType::Rolling);
    view.setGain(4.0f);
    feed(view, 0.5f, 1);
    // 0.5 × 4 gives 2, clamped to 1.
    EXPECT_FLOAT_EQ(view.peaks().back(), 1.0f);
}

TEST(WaveformView, DrawsTheBurstFilledAndMirroredWhereItIs)
{
    WaveformView view;
    view.resize(200, 100);
    view.setBackgroundColor(Qt::black);
    view.setColor(QColor(255, 0, 0));
    view.setPlotType(WaveformView::PlotType::Rolling);
    view.setShouldFill(true);
    view.setShouldMirror(true);
    view.setGain(0.618f);
    view.setRollingHistoryLength(101);

    feed(view, 0.0f, 50);
    feed(view, 1.0f, 20); // blocks 50-69: x from 100 to 138
    // 50 + 20 + 31 = 101 blocks fill the history exactly, so no block is dropped.
    feed(view, 0.0f, 31);
    const QImage image = view.grab().toImage();

    // Column 120 lies inside the burst; with a 50 px half height, a 0.618 peak reaches about 31 px
    // each way.
    const auto [burstUp, burstDown] = extent(image, 120);
    EXPECT_NEAR(burstUp, 0.618 * 50, 3);
    EXPECT_NEAR(burstDown, burstUp, 1);
    // Column 40 lies in the first silent stretch, so it shows at most a one-pixel line.
    const auto [quietUp, quietDown] = extent(image, 40);
    EXPECT_LE(quietUp, 1);
    EXPECT_LE(quietDown, 1);
}
