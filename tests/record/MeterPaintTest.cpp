// What the record screen repaints while it records, on a clock the test moves: the meters, the
// time and the blinking microphone, each only when what it shows changes and at most once per
// display refresh; nothing else.
#include "common/Helper.h"
#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/SyntheticInput.h"
#include "platform/core/DeviceProfile.h"
#include "platform/ui/BarGauge.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "record/RecordViewController.h"
#include "tests/fakes/FakeNavigator.h"
#include "tests/fakes/ManualScheduler.h"
#include "tests/support/PaintLog.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QWindow>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QRegion frameInWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint()), widget->size());
}

class MeterPaintTest : public testing::Test {
protected:
    MeterPaintTest()
    {
        DeviceProfile::select("phone667");
        RecordSession::setFormat("WAV");
        AudioInputQueue::setFactory(
            [clock = clock] { return std::make_unique<SyntheticInput>(SyntheticInput::tone(440, 0.5), clock); });
        window.resize(375, 667);
        screen.view()->setParent(&window);
        screen.layoutToOrientation(1, false);
        window.show();
    }
    ~MeterPaintTest() override { AudioInputQueue::setFactory({}); }

    // One tick of the level timer: audio for the recorder, the screen's timers, then what the
    // window repaints.
    void tick()
    {
        clock->advance(0.01);
        scheduler.advance(0.01);
        QCoreApplication::sendPostedEvents();
    }

    // Starts a recording on the shown window and lets it run for ten ticks; answers whether it records.
    bool startRecording()
    {
        if (!test::runLoopUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
            return false;
        screen.recordOrPause();
        QCoreApplication::sendPostedEvents(); // the permission's answer
        for (int i = 0; i < 10; ++i)
            tick();
        return screen.session().state() == RecordSession::State::Recording;
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ManualScheduler scheduler;
    FakeNavigator navigator;
    QWidget window;
    RecordViewController screen{navigator, scheduler};
};

} // namespace

TEST_F(MeterPaintTest, OnlyWhatChangesRepaintsAndNoMoreThanOncePerRefresh)
{
    ASSERT_TRUE(startRecording());

    BarGauge *peak = screen.levelMeterPeakPower();
    BarGauge *average = screen.levelMeterAveragePower();
    Label *time = screen.timeLable();
    ImageView *micro = screen.microView();
    PaintLog log;
    int timeChanges = 0;
    int peakChanges = 0;
    int averageChanges = 0;
    constexpr int ticks = 200;
    for (int i = 0; i < ticks; ++i) {
        const QString shownTime = time->text();
        const int peakBars = peak->litBars();
        const int averageBars = average->litBars();
        tick();
        timeChanges += time->text() != shownTime;
        peakChanges += peak->litBars() != peakBars;
        averageChanges += average->litBars() != averageBars;
        if (i == 90) { // the first blink, from the first tick on, has ended
            EXPECT_EQ(micro->alpha(), 0.5);
        }
    }

    const int mostFrames = int(ticks * 0.01 / Screen::refreshInterval()) + 1;
    EXPECT_GT(timeChanges, 0);
    EXPECT_LE(timeChanges, mostFrames);
    EXPECT_EQ(log.count(time), timeChanges) << "one paint per shown change";
    EXPECT_EQ(log.count(peak), peakChanges);
    EXPECT_EQ(log.count(average), averageChanges);
    EXPECT_LE(log.count(micro), mostFrames);
    EXPECT_GT(log.count(micro), 0) << "the microphone blinks";
    EXPECT_LE(peakChanges + averageChanges, 2 * mostFrames);
    const QRegion changing = frameInWindow(time) + frameInWindow(peak) + frameInWindow(average) + frameInWindow(micro);
    EXPECT_EQ(log.areaExcept({time, peak, average, micro}).subtracted(changing), QRegion())
        << "the rest repaints only under the parts that change";

    screen.listOrStop();
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(screen.session().state(), RecordSession::State::Idle);
    EXPECT_EQ(time->text(), QString::fromStdString(Helper::shared().displayTime(0))) << "no late frame after the stop";
}

TEST_F(MeterPaintTest, EveryLevelTickShowsAtOnceAndNoOtherTimerWaitsWhenTicksComeLate)
{
    // Every other tick 3 ms late, so the tick after it comes 3 ms less than a refresh later.
    scheduler.setLateness([](double due) { return std::lround(due / Screen::refreshInterval()) % 2 ? 0.003 : 0.0; });
    ASSERT_TRUE(startRecording());

    Label *time = screen.timeLable();
    int ticks = 0;
    for (int i = 0; i < 200; ++i) {
        const int fired = scheduler.fired();
        tick();
        ASSERT_EQ(scheduler.pending(), 1u) << "only the level timer waits, at step " << i;
        if (scheduler.fired() == fired)
            continue;
        ++ticks;
        EXPECT_EQ(time->text(), QString::fromStdString(Helper::shared().displayTime(screen.session().currentTime())))
            << "the tick in step " << i << " shows the time it read";
    }
    EXPECT_GE(ticks, 110);
}
