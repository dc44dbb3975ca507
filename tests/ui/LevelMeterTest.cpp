// What a level meter costs on screen: the frame pacing of changes, and the bar gauge that
// repaints only the bars a new value changes.
#include "platform/ui/BarGauge.h"
#include "platform/ui/FrameThrottle.h"
#include "tests/fakes/ManualScheduler.h"
#include "tests/support/PaintLog.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

void setUpMeter(BarGauge &gauge)
{
    gauge.setBackgroundColor(Qt::black);
    gauge.setOuterBorderColor(Qt::transparent);
    gauge.setInnerBorderColor(Qt::transparent);
    gauge.resize(320, 18);
    gauge.setNumberOfBars(80);
}

constexpr double refresh = 1.0 / 60;

struct Pacing {
    const char *what;
    std::vector<double> requests; // times, in seconds
    double until;
    std::vector<double> frames;   // when the frame action ran
};

enum class End { Wait, Cancel, Flush };

std::vector<double> framesFor(const Pacing &pacing, End end = End::Wait)
{
    ManualScheduler scheduler;
    std::vector<double> frames;
    FrameThrottle throttle([&] { frames.push_back(scheduler.now()); }, refresh, scheduler);
    for (double at : pacing.requests) {
        scheduler.advance(at - scheduler.now());
        throttle.request();
    }
    if (end == End::Cancel)
        throttle.cancel();
    if (end == End::Flush)
        throttle.flush();
    scheduler.advance(pacing.until - scheduler.now());
    return frames;
}

} // namespace

TEST(FrameThrottle, FramesComeAtMostOncePerRefreshAndTheLastChangeAlwaysShows)
{
    const Pacing table[] = {
        {"a lone change shows at once", {0.5}, 1, {0.5}},
        {"a 100 Hz tick shows every second tick", {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06}, 1, {0, 0.02, 0.04, 0.06}},
        {"changes that stop show by the catch-up", {0, 0.005, 0.01}, 1, {0, 2 * refresh}},
        {"a change after a quiet spell shows at once", {0, 0.3, 0.31}, 1, {0, 0.3, 0.3 + 2 * refresh}},
    };
    for (const Pacing &pacing : table) {
        const auto frames = framesFor(pacing);
        ASSERT_EQ(frames.size(), pacing.frames.size()) << pacing.what;
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_NEAR(frames[i], pacing.frames[i], 1e-9) << pacing.what << " frame " << i;
    }
    EXPECT_EQ(framesFor({"", {0, 0.005}, 1, {}}, End::Cancel), std::vector<double>{0}) << "a cancelled change never shows";
    EXPECT_EQ(framesFor({"", {0, 0.005}, 1, {}}, End::Flush), (std::vector<double>{0, 0.005})) << "a flushed one at once";
}

TEST(BarGauge, ANewValueRepaintsOnlyTheBarsItChangesAndDrawsWhatAFreshGaugeDraws)
{
    BarGauge gauge;
    setUpMeter(gauge);
    gauge.show();
    ASSERT_TRUE(test::runLoopUntil([&] { return gauge.windowHandle() && gauge.windowHandle()->isExposed(); }));
    QCoreApplication::sendPostedEvents();
    PaintLog log;

    gauge.setValue(0.5f);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.count(&gauge), 1);
    EXPECT_LE(log.area(&gauge).boundingRect().width(), 162) << "the bars from 0 to 40 only";
    log.clear();

    gauge.setValue(0.501f); // still 40 bars
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.count(&gauge), 0);

    gauge.setValue(0.52f); // 42 bars
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.count(&gauge), 1);
    EXPECT_LE(log.area(&gauge).boundingRect().width(), 9) << "two bars";

    BarGauge fresh;
    setUpMeter(fresh);
    fresh.setValue(0.52f);
    EXPECT_EQ(gauge.grab().toImage(), fresh.grab().toImage());
    const QImage image = gauge.grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 9), QColor(40, 220, 60)) << "lit green";
    EXPECT_NE(image.pixelColor(300, 9), QColor(255, 40, 40)) << "the last bar unlit";
}
