// What a level meter costs on screen: the bar gauge repaints only the bars a new value changes.
#include "platform/ui/BarGauge.h"
#include "tests/support/PaintLog.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Black background and transparent borders, so the bars alone set the pixels. 320 points shared by
// 80 bars gives 4 points a bar.
void setUpMeter(BarGauge &gauge)
{
    gauge.setBackgroundColor(Qt::black);
    gauge.setOuterBorderColor(Qt::transparent);
    gauge.setInnerBorderColor(Qt::transparent);
    gauge.resize(320, 18);
    gauge.setNumberOfBars(80);
}

} // namespace

TEST(BarGauge, ANewValueRepaintsOnlyTheBarsItChangesAndDrawsWhatAFreshGaugeDraws)
{
    BarGauge gauge;
    setUpMeter(gauge);
    gauge.show();
    // Waits for the window to be exposed so it can paint, then delivers posted events so the log
    // starts after the first showing's work.
    ASSERT_TRUE(test::runLoopUntil([&] { return gauge.windowHandle() && gauge.windowHandle()->isExposed(); }));
    QCoreApplication::sendPostedEvents();
    PaintLog log;

    gauge.setValue(0.5f);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.count(&gauge), 1);
    // 0.5 × 80 = 40 bars of 4 points each, 160 points, with 2 spare for the edges.
    EXPECT_LE(log.area(&gauge).boundingRect().width(), 162) << "the bars from 0 to 40 only";
    log.clear();

    // 0.501 × 80 = 40.08, the same 40 bars, so nothing needs repainting.
    gauge.setValue(0.501f); // still 40 bars
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.count(&gauge), 0);

    // 0.52 × 80 = 41.6 is counted as 42 bars: two more, about 8 points wide.
    gauge.setValue(0.52f); // 42 bars
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.count(&gauge), 1);
    EXPECT_LE(log.area(&gauge).boundingRect().width(), 9) << "two bars";

    BarGauge fresh;
    setUpMeter(fresh);
    fresh.setValue(0.52f);
    // A gauge set straight to 0.52 must match pixel for pixel, so partial repaints leave nothing
    // stale.
    EXPECT_EQ(gauge.grab().toImage(), fresh.grab().toImage());
    const QImage image = gauge.grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 9), QColor(40, 220, 60)) << "lit green";
    // x = 300 falls in bar 75, well past the 42 lit.
    EXPECT_NE(image.pixelColor(300, 9), QColor(255, 40, 40)) << "the last bar unlit";
}
