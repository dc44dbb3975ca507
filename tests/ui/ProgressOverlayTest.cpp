/*
 * Checks the progress overlay and the bar gauge. showWhileExecuting runs a task off the view's
 * thread while the overlay stays shown, and it ends with the overlay hidden and deleted. Taps are
 * reported with their point, so the caller can tell the centred box from the rest of the covered
 * view. The determinate ring is read back from pixels, and paint events show that a new progress
 * repaints only a small part of the box, and only when the ring visibly moves.
 */
#include "platform/ui/BarGauge.h"
#include "platform/ui/ProgressOverlay.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPointer>
#include <QtMath>
#include <QThread>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>

TEST(ProgressOverlay, RunsItsTaskOnAThreadOfItsOwnAndHidesWhenItReturns)
{
    QWidget view;
    view.resize(375, 667);
    view.show();
    // A QPointer, because the overlay deletes itself after its task returns; the test later waits
    // for it to become null.
    QPointer<ProgressOverlay> overlay = new ProgressOverlay(&view);
    overlay->setMode(ProgressOverlay::Mode::Determinate);
    overlay->setLabelText("Saving");

    // Holds the task on its thread until the test has checked the overlay's state while the task
    // is still running.
    std::atomic<bool> release{false};
    std::atomic<bool> ranElsewhere{false};
    bool hiddenReported = false;
    QObject::connect(overlay, &ProgressOverlay::wasHidden, [&] { hiddenReported = true; });
    overlay->showWhileExecuting([&] {
        ranElsewhere = QThread::currentThread() != view.thread();
        // The setters are safe from the task's own thread.
        overlay->setProgress(0.5f);
        overlay->setLabelText("Completed");
        while (!release)
            QThread::yieldCurrentThread();
    });
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), view.rect());
    // The progress set on the task's thread reaches the overlay only once the event loop runs, so
    // the test waits for it instead of reading it at once.
    ASSERT_TRUE(test::runLoopUntil([&] { return overlay->progress() == 0.5f; }));
    EXPECT_EQ(overlay->labelText(), "Completed");
    EXPECT_TRUE(overlay->isVisible()) << "stays while the task runs";

    release = true;
    // The task returns, the overlay hides, and it is deleted; hiddenReported shows wasHidden was
    // sent before that.
    ASSERT_TRUE(test::runLoopUntil([&] { return overlay.isNull(); }));
    EXPECT_TRUE(ranElsewhere);
    EXPECT_TRUE(hiddenReported);
}

TEST(ProgressOverlay, CoversTheViewAndReportsTapsWithTheirPointSoTheBoxCanBeToldApart)
{
    QWidget view;
    view.resize(375, 667);
    view.show();
    auto *overlay = new ProgressOverlay(&view);
    overlay->setCustomImage("Checkmark.png");
    overlay->setMode(ProgressOverlay::Mode::CustomView);
    overlay->setLabelText("TapToCancel");
    overlay->show();
    std::vector<bool> insideBox;
    QObject::connect(overlay, &ProgressOverlay::tapped,
                     [&](QPointF point) { insideBox.push_back(overlay->boxRect().contains(point)); });

    const QRectF box = overlay->boxRect();
    EXPECT_TRUE(QRectF(view.rect()).contains(box));
    // The box is centred in the 375 × 667 view: 375 / 2 = 187.5 and 667 / 2 = 333.5.
    EXPECT_NEAR(box.center().x(), 187.5, 1);
    EXPECT_NEAR(box.center().y(), 333.5, 1);
    test::tap(&view, box.center().toPoint());
    // (5, 5) is far outside the box but still on the overlay, which covers the view, so the tap is
    // reported too, with false.
    test::tap(&view, {5, 5});
    EXPECT_EQ(insideBox, (std::vector<bool>{true, false}));

    // A delay of 0 hides the overlay at once, and the wait shows it is then removed from the view.
    overlay->hideAfterDelay(0);
    ASSERT_TRUE(test::runLoopUntil([&] { return view.findChildren<ProgressOverlay *>().isEmpty(); }));
}

namespace {

// A covered view with a shown overlay in the determinate mode: the progress ring.
class ShownRing : public ::testing::Test {
protected:
    ShownRing()
    {
        view.resize(375, 667);
        view.show();
        overlay->setMode(ProgressOverlay::Mode::Determinate);
        overlay->show();
    }

    QWidget view;
    // Declared after view, so the view is built first and can be the overlay's parent; as a Qt
    // child it is deleted with the view.
    ProgressOverlay *overlay = new ProgressOverlay(&view);
};

} // namespace

// The ring fills clockwise from the top with the progress: read at four points of the ring (the
// middle of each quarter, clockwise from the top), a point is bright once the progress has passed
// it and dim before, yet brighter than the box: the ring's track.
TEST_F(ShownRing, TheRingShowsTheProgressClockwiseFromTheTop)
{
    const QPointF centre = overlay->boxRect().center();
    // 37 / 2 − 2 = 16.5 points from the box centre.
    const double radius = 37 / 2.0 - 2; // the indicator's side, less the ring's inset
    struct Case {
        float progress;
        std::vector<bool> lit; // at 45°, 135°, 225° and 315° clockwise from the top
    };
    // The four points sit at 0.125, 0.375, 0.625 and 0.875 of a turn. For example, 0.6 has passed
    // the first two but not 0.625, so it lights two.
    const std::vector<Case> cases{{0.0f, {false, false, false, false}},
                                  {0.25f, {true, false, false, false}},
                                  {0.6f, {true, true, false, false}},
                                  {0.8f, {true, true, true, false}},
                                  {1.0f, {true, true, true, true}}};
    for (const Case &c : cases) {
        overlay->setProgress(c.progress);
        const QImage image = overlay->grab().toImage();
        // The box's own lightness, read at the centre, is the floor that even the unlit track must
        // exceed.
        const int plainBox = image.pixelColor(centre.toPoint()).lightness();
        std::vector<bool> lit;
        for (double degrees : {45.0, 135.0, 225.0, 315.0}) {
            const double angle = qDegreesToRadians(degrees);
            // Sine for x and minus cosine for y, because screen y grows downward: 45° gives about
            // (+11.7, −11.7), up and to the right of the centre.
            const QPoint point = (centre + radius * QPointF(std::sin(angle), -std::cos(angle))).toPoint();
            const int lightness = image.pixelColor(point).lightness();
            EXPECT_GT(lightness, plainBox) << "the track shows at " << degrees << "°, progress " << c.progress;
            // Above 200 counts as the filled ring; the dim track lies between the box and this.
            lit.push_back(lightness > 200);
        }
        EXPECT_EQ(lit, c.lit) << "progress " << c.progress;
    }
}

namespace {

// The rectangles the widget is asked to paint.
class PaintedRects : public QObject {
public:
    std::vector<QRect> rects;
    // Records the area of each paint event and returns false, so the overlay still paints as
    // usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent *>(event)->rect());
        return false;
    }
};

// Delivers what is posted: the overlay's main-thread work, then the paint it asks for.
void deliverPosted()
{
    // Three rounds: one for the work the setter posts to the main thread, one for the update it
    // asks for, one for the paint.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

} // namespace

TEST_F(ShownRing, AProgressRedrawsTheRingAloneAndOnlyWhenTheRingMoves)
{
    // A label gives the box more than the ring to draw, so a redraw limited to the ring is
    // distinguishable from a redraw of the box.
    overlay->setLabelText("TapToCancel");
    PaintedRects painted;
    overlay->installEventFilter(&painted);
    deliverPosted();
    ASSERT_FALSE(painted.rects.empty()) << "the overlay is drawn when shown";

    const QRectF box = overlay->boxRect();
    struct Step {
        float progress;
        bool redrawn;
    };
    // 1/5760 of a turn is the ring's finest step.
    for (const Step step : {Step{0.5f, true}, Step{0.5f, false}, Step{0.5f + 1e-5f, false}, Step{0.75f, true}}) {
        SCOPED_TRACE(step.progress);
        painted.rects.clear();
        overlay->setProgress(step.progress);
        deliverPosted();
        EXPECT_EQ(!painted.rects.empty(), step.redrawn);
        for (const QRect &rect : painted.rects) {
            EXPECT_TRUE(box.contains(rect));
            // Less than a quarter of the box's area, which a repaint of the whole box or its label
            // would exceed.
            EXPECT_LT(rect.width() * rect.height(), box.width() * box.height() / 4) << "the ring only";
        }
    }
    EXPECT_EQ(overlay->progress(), 0.75f);
}

TEST(BarGauge, LightsBarsUpToItsValueWithinItsRange)
{
    BarGauge gauge;
    gauge.setNumberOfBars(50);
    struct Case {
        float value;
        int lit;
    };
    // 0.5 × 50 = 25 bars. Values above 1 stay at 50, and those below 0 or NaN light none.
    for (const Case c : {Case{0, 0}, Case{0.5f, 25}, Case{1, 50}, Case{1.4f, 50}, Case{-0.2f, 0},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        gauge.setValue(c.value);
        EXPECT_EQ(gauge.litBars(), c.lit) << c.value;
    }
    // With no bars, even a full value lights none.
    gauge.setNumberOfBars(0);
    gauge.setValue(1);
    EXPECT_EQ(gauge.litBars(), 0);
}
