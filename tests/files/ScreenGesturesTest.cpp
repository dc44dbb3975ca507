// The list screen's gestures made with the real mouse in the launched app: the swipe to the
// right that goes back a level, and the skip buttons' swipes and long press that change the
// skip step.
#include "files/StepSeconds.h"
#include "platform/ui/ButtonGestures.h"
#include "platform/ui/ValueBubble.h"
#include "tests/support/EventLog.h"
#include "tests/files/ListScreenFixture.h"

namespace {

class ScreenGesturesTest : public ListScreenTest {
protected:
    // The drag uses window coordinates, and hold is passed on for the cases that press and hold
    // before moving.
    void drag(QPoint from, QPoint to, bool hold = false) { test::drag(window(), from, to, hold); }

    // A point on the current list, in window coordinates: y from its top.
    QPoint onList(int y) const
    {
        QWidget *list = files()->current()->tableView();
        // The point is mapped into the window because drag works there, with x at the middle of
        // the list.
        return list->mapTo(window(), QPoint(list->width() / 2, y));
    }

    QPoint centre(QWidget *view) const { return view->mapTo(window(), view->rect().center()); }

    void openFolder(const std::string &name)
    {
        // The level count is taken before the touch, so waiting for one more level proves that the
        // folder opened.
        const size_t levels = files()->viewControllers().size();
        touchRow(name);
        waitForLevel(levels + 1);
    }

    static int storedStep()
    {
        // Reads the plist straight from disk, so the test checks that the step was written and not
        // only kept in memory. It gives -1 when the key is missing or is not an integer.
        const auto settings = PropertyList::read(Paths::join(Paths::library(), "Preferences.plist"));
        if (!settings || !settings->count("StepSeconds"))
            return -1;
        const auto *value = std::get_if<int64_t>(&settings->at("StepSeconds"));
        return value ? int(*value) : -1;
    }
};

TEST_F(ScreenGesturesTest, ASwipeToTheRightOverTheListGoesBackOneLevelThenToTheRecordPage)
{
    launchWith({"Outer/", "Outer/Inner/", "Outer/Inner/i.wav", "Outer/o.wav", "a.wav"});
    touchRow("a.wav");
    openFolder("Outer");
    touchRow("o.wav");
    openFolder("Inner");
    touchRow("i.wav", true);
    const RecordItem::Ptr playing = files()->currentItem();
    ASSERT_TRUE(playing && playing->isPlaying());

    struct Case {
        const char *gesture;
        QPoint from;
        QPoint to;
        size_t levels; // afterwards
    };
    // A point on the bottom bar, 60 px left of its middle: a swipe that starts here must not count
    // as the list's swipe.
    const QPoint bar = files()->bar().bottomView()->mapTo(window(), QPoint(files()->bar().bottomView()->width() / 2 - 60, 20));
    // The first four gestures are refused and keep all three levels (top, Outer, Inner). These are
    // a swipe to the left, one that goes 90 down against 60 across, one only 40 px long, and one
    // that starts on the bar. Each swipe to the right over the list then goes back one level.
    const Case cases[] = {
        {"to the left", onList(200), onList(200) - QPoint(120, 0), 3},
        {"mostly down", onList(100), onList(100) + QPoint(60, 90), 3},
        {"too short", onList(200), onList(200) + QPoint(40, 0), 3},
        {"over the bar", bar, bar + QPoint(120, 0), 3},
        {"to the right over the list", onList(200), onList(200) + QPoint(120, 10), 2},
        {"to the right over a row", onList(30), onList(30) + QPoint(80, 0), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gesture);
        drag(c.from, c.to);
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->viewControllers().size() == c.levels; }));
        // Page 1 holds the list and page 0 the record screen, so going back a level must not
        // change the page.
        EXPECT_EQ(root()->currentIndex(), 1);
        if (c.levels < 3) {
            EXPECT_TRUE(selection().empty()) << "the level below is reloaded: its remembered rows are cleared";
            EXPECT_FALSE(files()->bar().exportButton()->isEnabled());
        }
    }
    EXPECT_FALSE(playing->isPlaying()) << "the level that left stopped its player";
    EXPECT_TRUE(files()->current()->session().model().mode() == FileListModel::Mode::TopLevel);

    // A drag in the search field selects text there.
    QWidget *field = files()->current()->searchBar()->field();
    // Dragging 120 px to the right inside the search field stays on page 1 and does not page.
    drag(centre(field) - QPoint(60, 0), centre(field) + QPoint(60, 0));
    EXPECT_EQ(root()->currentIndex(), 1);

    // At the top level in portrait: the record page.
    drag(onList(200), onList(200) + QPoint(120, 0));
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 0; }));
}

TEST_F(ScreenGesturesTest, AfterReturningToTheTopAtOnceTheSwipePagesToTheRecordScreen)
{
    launchWith({"Outer/", "Outer/Inner/", "Outer/Inner/i.wav", "a.wav"});
    // The same scenario is run once for each way of jumping back to the top level.
    const std::pair<const char *, std::function<void()>> returns[] = {
        {"back", [&] { files()->back(); }},
        {"newReloadFiles", [&] { files()->newReloadFiles(); }},
    };
    for (const auto &[name, toTop] : returns) {
        SCOPED_TRACE(name);
        // The previous pass ended on the record page, so the list's page is shown again first.
        root()->navViewWithIndex(1);
        ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
        openFolder("Outer");
        openFolder("Inner");
        touchRow("i.wav", true);
        const RecordItem::Ptr playing = files()->currentItem();
        toTop();
        waitForLevel(1);
        EXPECT_FALSE(playing->isPlaying()) << "the dropped level stopped its player";
        files()->back();
        EXPECT_EQ(files()->viewControllers().size(), 1u) << "back at the top does nothing";
        drag(onList(200), onList(200) + QPoint(120, 0));
        ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 0; }));
    }
}

TEST_F(ScreenGesturesTest, AtTheTopLevelInLandscapeTheSwipeDoesNothing)
{
    // Set before launch so the app starts in landscape on the "pad" device.
    setDefault("SupportOrientation", "Landscape");
    launchWith({"Outer/", "Outer/o.wav", "a.wav"}, {}, "pad");
    ASSERT_FALSE(root()->isPortrait());
    openFolder("Outer");
    drag(onList(150), onList(150) + QPoint(120, 0));
    ASSERT_TRUE(test::runLoopUntil([&] { return files()->viewControllers().size() == 1; }));
    EXPECT_TRUE(files()->bar().backButton()->isHidden()) << "the full export button shows at the top in landscape";
    touchRow("a.wav", true);
    ASSERT_FALSE(files()->paused());
    drag(onList(150), onList(150) + QPoint(120, 0));
    EXPECT_EQ(files()->viewControllers().size(), 1u);
    EXPECT_FALSE(files()->paused()) << "nothing stopped";
    EXPECT_EQ(root()->scrollView()->contentOffset(), QPoint(0, 0)) << "no page moved";
}

// The top level's view positions while returning to it from a folder for a reload.
TEST_F(ScreenGesturesTest, ReturningToTheTopForAReloadSlidesAndForTheWatchJumps)
{
    launchWith({"Outer/", "Outer/o.wav", "a.wav"});
    for (const bool watch : {false, true}) {
        SCOPED_TRACE(watch ? "watch" : "recording");
        openFolder("Outer");
        QWidget *top = files()->viewControllers().front()->view();
        std::vector<int> positions;
        // Every Move of the top-level view records its x, so passing positions between the start
        // and the end can be seen.
        test::EventLog moves(top, QEvent::Move, [&] { positions.push_back(top->x()); });
        files()->selectNewRecording(watch);
        waitForLevel(1);
        EXPECT_EQ(top->x(), 0);
        ASSERT_FALSE(positions.empty());
        // A position strictly between -width and 0, such as -180 for a width of 375, shows a
        // slide. A jump goes straight to 0.
        const bool slid = std::any_of(positions.begin(), positions.end(), [&](int x) { return x < 0 && x > -top->width(); });
        EXPECT_EQ(slid, !watch);
    }
}

TEST_F(ScreenGesturesTest, SkipButtonSwipesAndLongPressesStepAndStoreTheStep)
{
    launchWith({"a.wav"}, {}, "phone667", 10);
    touchRow("a.wav");
    // With zero press seconds, a held press counts as long at once, so the held cases need no
    // wait.
    ButtonGestures::setPressSeconds(0);
    Button *minus = files()->bar().minusSecButton();
    Button *plus = files()->bar().plusSecButton();
    struct Case {
        const char *gesture;
        Button *button;
        int from;
        QPoint move; // from the button's centre; the release point
        bool hold;
        int to;
    };
    // Steps run from 1 to 20 and wrap at both ends. A swipe to the right adds one and a swipe to
    // the left takes one off. A hold steps up even on the skip back button, so 19 rises to 20 at
    // the press and the move wraps it to 1.
    const Case cases[] = {
        {"right on skip back", minus, 7, {50, 0}, false, 8},
        {"left on skip back", minus, 7, {-50, 0}, false, 6},
        {"right on skip forward from 20 wraps", plus, 20, {50, 0}, false, 1},
        {"left on skip forward from 1 wraps", plus, 1, {-50, 0}, false, 20},
        {"mostly down is no swipe", minus, 7, {20, 60}, false, 7},
        {"held still", plus, 5, {0, 0}, true, 6},
        {"held and moved", minus, 19, {0, -24}, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gesture);
        StepSeconds::store(c.from);
        // The screen is told the control status changed so that the button titles take the newly
        // stored step.
        files()->fileListTableViewControllerControlStatusDidChange(files()->current());
        // Time 4 lets the check below tell whether the gesture also skipped.
        files()->current()->session().playback().currentPlayer()->setCurrentTime(4);
        drag(centre(c.button), centre(c.button) + c.move, c.hold);
        EXPECT_EQ(files()->stepSeconds(), c.to);
        EXPECT_EQ(storedStep(), c.to) << "stored at once";
        EXPECT_EQ(minus->title(), QString("-%1s").arg(c.to));
        EXPECT_EQ(plus->title(), QString("+%1s").arg(c.to));
        EXPECT_FALSE(files()->bar().stepPopover()) << "no bubble after the gesture";
        EXPECT_NEAR(files()->currentPlayer()->currentTime(), 4, 0.05) << "a gesture does not also skip";
        EXPECT_EQ(root()->currentIndex(), 1) << "a swipe on a skip button is not the list's swipe";
    }

    // While held: one step when the press begins and one per move, shown in a bubble over the
    // button; the bubble goes with the release.
    StepSeconds::store(5);
    // The press is not released, so the bubble can be checked while held; the press alone raised 5
    // to 6.
    QTest::mousePress(plus, Qt::LeftButton, {}, plus->rect().center());
    test::runLoopFor(std::chrono::milliseconds(20));
    ValueBubble *bubble = files()->bar().stepPopover();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->text(), "+6s");
    EXPECT_EQ(bubble->parentWidget(), plus->parentWidget());
    // The bubble is 32 px tall, sits right above the button in the same parent, and has the
    // button's width.
    EXPECT_EQ(bubble->geometry(), QRect(plus->x(), plus->y() - 32, plus->width(), 32));
    // Three moves of 12 px each add one step apiece: 6 becomes 9.
    for (int i = 1; i <= 3; ++i)
        QTest::mouseMove(plus, plus->rect().center() + QPoint(0, -12 * i));
    EXPECT_EQ(bubble->text(), "+9s");
    QTest::mouseRelease(plus, Qt::LeftButton, {}, plus->rect().center() + QPoint(0, -36));
    EXPECT_FALSE(files()->bar().stepPopover());
    EXPECT_EQ(files()->stepSeconds(), 9);

    // A plain click still skips by the step.
    ButtonGestures::setPressSeconds(0.5);
    files()->current()->session().playback().currentPlayer()->setCurrentTime(0);
    test::tapCenter(plus);
    EXPECT_NEAR(files()->currentPlayer()->currentTime(), 9, 0.05);
}

} // namespace
