// Long presses and sideways swipes on a button, made with the mouse: each is reported once and
// none of them also taps the button.
#include "platform/ui/Button.h"
#include "platform/ui/ButtonGestures.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A 44 × 44 button whose tap target and gesture callbacks all log into one list, so each case sees
// every report, in order, and any tap made along with a gesture.
struct Probe {
    Button button;
    std::vector<std::string> events;

    Probe()
    {
        button.resize(44, 44);
        button.addTarget([this] { events.push_back("tap"); });
        // Kept in no variable; the test sees it only through the two callbacks it is given.
        new ButtonGestures(
            &button,
            [this](ButtonGestures::State state) {
                // Any state other than Began or Changed is logged as "ended".
                events.push_back(state == ButtonGestures::State::Began     ? "began"
                                 : state == ButtonGestures::State::Changed ? "changed"
                                                                           : "ended");
            },
            [this](bool right) { events.push_back(right ? "right" : "left"); });
        button.show();
    }

    void press(QPoint at) { QTest::mousePress(&button, Qt::LeftButton, {}, at); }
    void move(QPoint to) { QTest::mouseMove(&button, to); }
    void release(QPoint at) { QTest::mouseRelease(&button, Qt::LeftButton, {}, at); }
};

} // namespace

TEST(ButtonGestures, TapsSwipesAndLongPresses)
{
    // A press time of 0 lets a held press begin after one short turn of the event loop. The usual
    // 0.5 s is restored at the end for later tests.
    ButtonGestures::setPressSeconds(0);
    struct Case {
        const char *name;
        std::vector<QPoint> moves; // after the press at (22, 22); the last point is the release
        bool hold;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"tap", {{23, 22}}, false, {"tap"}},
        {"swipe right", {{40, 24}, {60, 24}}, false, {"right"}},
        {"swipe left", {{2, 20}, {-20, 20}}, false, {"left"}},
        {"mostly down is no swipe", {{30, 60}}, false, {}},
        {"hold still", {{22, 22}}, true, {"began", "ended"}},
        {"hold and move three times", {{22, 34}, {22, 46}, {22, 58}, {22, 58}}, true,
         {"began", "changed", "changed", "changed", "ended"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        probe.press({22, 22});
        if (c.hold)
            test::runLoopFor(std::chrono::milliseconds(20)); // the press timer of 0 s fires
        // Every point but the last is a move. For "swipe right" that is one move to (40, 24), then
        // the release at (60, 24): 38 points right and 2 down.
        for (size_t i = 0; i + 1 < c.moves.size(); ++i)
            probe.move(c.moves[i]);
        // In "mostly down" the release at (30, 60) lies below the 44-point button and is 38 down
        // against 8 across, so it is neither a tap nor a swipe.
        probe.release(c.moves.back());
        // In "hold and move three times" the release repeats the last move's point, so only the
        // three moves give "changed".
        EXPECT_EQ(probe.events, c.events);
    }
    ButtonGestures::setPressSeconds(0.5);
}
