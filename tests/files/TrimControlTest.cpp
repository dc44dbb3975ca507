// The trim panel and its control on a phone-wide window, dragged with real mouse events.
#include "common/Helper.h"
#include "files/TrimViewController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Part = ZelTrimControl::Part;

// Notes what the panel reports, as the file list screen would receive it.
class PanelEvents : public QObject, public TrimViewControllerDelegate {
public:
    void trimViewControllerCancel(TrimViewController *) override { calls.push_back("cancel"); }
    void trimViewControllerDone(TrimViewController *) override { calls.push_back("done"); }
    void trimViewControllerValueWillChange(TrimViewController *) override { calls.push_back("will"); }
    // Each delegate call is logged as a short string; a change logs did followed by L or R for
    // each side to play from, so playLeft alone gives did L-.
    void trimViewControllerValueDidiChange(TrimViewController *, bool playLeft, bool playRight) override
    {
        calls.push_back(std::string("did ") + (playLeft ? "L" : "-") + (playRight ? "R" : "-"));
    }
    std::vector<std::string> calls;
};

class TrimControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Zero animation duration lets the bubble's fade finish within the 20 ms loop run the
        // bubble test waits.
        Animation::setDurationScale(0);
        window_.resize(375, 200);
        // The panel sits 80 points down the window, leaving room above for the time bubble that
        // floats over the control.
        panel_.view()->setParent(&window_);
        panel_.layoutToWidth(375);
        panel_.view()->move(0, 80);
        panel_.setDelegate(&events_, &events_);
        // A 100 s length makes seconds and percent the same number, so cases and skip sizes can be
        // read either way.
        panel_.setDuration(100);
        window_.show();
    }

    ZelTrimControl *control() { return panel_.trimControl(); }

    // The centre of a part, in the window.
    QPoint centre(Part part)
    {
        QWidget *view = control()->partView(part);
        return view->mapTo(&window_, view->rect().center());
    }

    // Presses at from, moves to to in steps, releases: on whatever the window finds at from.
    void drag(QPoint from, QPoint to, bool release = true)
    {
        // Every event goes to the one widget under the press point, as a grabbed mouse would;
        // moves come in four equal steps, so a drag from x 100 to x 200 lands at 125, 150, 175 and
        // 200.
        QWidget *target = window_.childAt(from);
        ASSERT_TRUE(target);
        const auto local = [&](QPoint p) { return target->mapFrom(&window_, p); };
        QTest::mousePress(target, Qt::LeftButton, {}, local(from));
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(target, local(from + (to - from) * step / 4));
        if (release)
            QTest::mouseRelease(target, Qt::LeftButton, {}, local(to));
    }

    // The track's length in points: a position's change per point is 100 / trackLength percent.
    double trackLength() { return control()->width() - 22; }
    // Offsets the part's centre by the percent still to go, scaled to points; with a 327-point
    // track, moving Left from 0 to 30 percent is 30 × 327 / 100 = 98.1, rounded to 98 points.
    QPoint atPercent(Part part, double percent)
    {
        const QPoint from = centre(part);
        const double now = part == Part::Left ? control()->range().left() : part == Part::Right ? control()->range().right()
                                                                                               : control()->range().value();
        return from + QPoint(int(std::lround((percent - now) * trackLength() / 100)), 0);
    }

    QWidget window_;
    TrimViewController panel_;
    PanelEvents events_;
};

TEST_F(TrimControlTest, HandlesFollowTheMouseWithinTheirRules)
{
    struct Expect {
        double left, right, value;
    };
    // Cases run in order on one panel, each starting where the last ended: 61 in start past the
    // end is the 70 end less the 9 percent gap the range keeps, and -20 is held at 0.
    const struct {
        const char *what;
        Part part;
        double toPercent;
        Expect after;
        const char *did;
    } cases[] = {
        {"start to the middle", Part::Left, 30, {30, 100, 30}, "did L-"},
        {"end to the middle", Part::Right, 70, {30, 70, 30}, "did -R"},
        {"position to the middle", Part::Current, 50, {30, 70, 50}, "did --"},  // set to 40 s first
        {"position past the end", Part::Current, 95, {30, 70, 70}, "did --"},  // from 40 s
        {"start past the end", Part::Left, 90, {61, 70, 70}, "did L-"},
        {"end back to the far end", Part::Right, 100, {61, 100, 70}, "did -R"},
        {"start back to the beginning", Part::Left, -20, {0, 100, 70}, "did L-"},
    };
    for (const auto &c : cases) {
        events_.calls.clear();
        // The position handle lies under the start handle until playback moves it.
        if (c.part == Part::Current)
            panel_.setCurrentTime(40);
        drag(centre(c.part), atPercent(c.part, c.toPercent));
        const TrimRange &range = control()->range();
        // A point of mouse travel is about 0.3 percent.
        EXPECT_NEAR(range.left(), c.after.left, 0.5) << c.what;
        EXPECT_NEAR(range.right(), c.after.right, 0.5) << c.what;
        EXPECT_NEAR(range.value(), c.after.value, 0.5) << c.what;
        // Every drag must open with will and close with the did for the side it moved; a position
        // drag names neither side.
        ASSERT_FALSE(events_.calls.empty()) << c.what;
        EXPECT_EQ(events_.calls.front(), "will") << c.what;
        EXPECT_EQ(events_.calls.back(), c.did) << c.what;
    }
    EXPECT_NEAR(panel_.startTime(), 0, 0.5);
    EXPECT_NEAR(panel_.endTime(), 100, 0.5);
}

TEST_F(TrimControlTest, TheRangeDragsAsAWholeAndIsHeldAtTheEnds)
{
    control()->setRightValue(40);
    control()->setLeftValue(20);
    // Thirty percent of the track moves the 20 to 40 range to 50 to 70, and the drag reports the
    // start as moved.
    drag(centre(Part::Middle), centre(Part::Middle) + QPoint(int(trackLength() * 0.3), 0));
    EXPECT_NEAR(control()->range().left(), 50, 0.5);
    EXPECT_NEAR(control()->range().right(), 70, 0.5);
    EXPECT_EQ(events_.calls.back(), "did L-");
    // Far past the end: held at 100 with its span.
    drag(centre(Part::Middle), centre(Part::Middle) + QPoint(300, 0));
    EXPECT_DOUBLE_EQ(control()->range().right(), 100);
    EXPECT_NEAR(control()->range().left(), 80, 0.5);
    // 340 points back is more than the whole track, so the start stops at 0 with the span still
    // 20.
    drag(centre(Part::Middle), centre(Part::Middle) - QPoint(340, 0));
    EXPECT_DOUBLE_EQ(control()->range().left(), 0);
    EXPECT_NEAR(control()->range().right(), 20, 0.5);
}

TEST_F(TrimControlTest, ABubbleShowsTheTimeWhileDraggingAndFadesAfter)
{
    drag(centre(Part::Left), atPercent(Part::Left, 25), false);
    ZelTrimPopover *bubble = control()->bubble(Part::Left);
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->timeLabel().toStdString(), Helper::shared().displayTime(control()->leftValue()));
    // The bubble floats above the control, outside its bounds.
    EXPECT_LT(bubble->geometry().bottom(), control()->mapTo(&window_, QPoint(0, 0)).y());
    QDir().mkpath("screenshots");
    ASSERT_TRUE(window_.grab().save("screenshots/trim-panel-dragging.png"));
    // Releasing on whatever widget lies under the drag's end, then running the loop, starts and
    // finishes the fade.
    QTest::mouseRelease(window_.childAt(atPercent(Part::Left, 25)), Qt::LeftButton);
    test::runLoopFor(std::chrono::milliseconds(20));
    // An opacity of 0 is the faded state; the cast takes the bubble's effect to be an opacity
    // effect.
    EXPECT_EQ(static_cast<QGraphicsOpacityEffect *>(bubble->graphicsEffect())->opacity(), 0);
}

TEST_F(TrimControlTest, SkipButtonsMoveTheHandlesAndButtonsReport)
{
    control()->setRightValue(60);
    // With the end at 60 s, minusSec moves the end back to 55 and plusSec moves the start on to 5,
    // each logging will and a did for its own side.
    panel_.minusSec(5);
    EXPECT_DOUBLE_EQ(panel_.endTime(), 55);
    panel_.plusSec(5);
    EXPECT_DOUBLE_EQ(panel_.startTime(), 5);
    test::tapCenter(panel_.cancelButton());
    test::tapCenter(panel_.doneButton());
    EXPECT_EQ(events_.calls, std::vector<std::string>({"will", "did -R", "will", "did L-", "cancel", "done"}));
    // A new length puts the handles back on the whole of it.
    panel_.setDuration(10);
    EXPECT_DOUBLE_EQ(panel_.startTime(), 0);
    EXPECT_DOUBLE_EQ(panel_.endTime(), 10);
}

TEST_F(TrimControlTest, AZeroLengthKeepsEveryPositionAtZero)
{
    panel_.setDuration(0);
    // Even a drag and setCurrentTime(5) leave every time at 0 on a zero length.
    drag(centre(Part::Right), centre(Part::Right) - QPoint(100, 0));
    panel_.setCurrentTime(5);
    EXPECT_EQ(panel_.startTime(), 0);
    EXPECT_EQ(panel_.endTime(), 0);
    EXPECT_EQ(panel_.currentTime(), 0);
}

} // namespace
