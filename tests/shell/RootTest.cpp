// The root controller: layouts, paging, the lock cover, the watch's page rules and rotation.
#include "ShellFixture.h"

#include "common/Helper.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SettingsKeys.h"
#include "platform/ui/Button.h"
#include "platform/services/AnalyticsTracker.h"
#include "platform/services/SystemVolume.h"
#include "lock/LoginViewController.h"
#include "pages/FileListPage.h"
#include "shell/WatchLink.h"

#include <QDir>

// Each case rebuilds the root for one device profile and orientation setting, optionally narrows
// the window, then checks the layout and what paging to the list does.
TEST_F(ShellTest, LayoutFollowsTheDeviceTheOrientationSettingAndTheWindowWidth)
{
    launch();
    struct Case {
        const char *what;
        const char *device;
        const char *orientation; // "SupportOrientation", "" when absent
        QSize narrowedTo;        // a window made narrower by the user, empty when not
        QSize window;
        bool portrait;
        // In portrait the list page lies to the right of the record page, so the content is twice
        // the window width, e.g. 320 gives 640; side by side it equals the width, 1024 for the
        // pad.
        int contentWidth;
        // Pages start 20 below the top and are 20 shorter than the window, e.g. 548 of 568; the
        // list page starts one window width to the right in portrait, or at half width (512) side
        // by side.
        QRect recordPage;
        QRect filesPage;
        bool listLoadedAtOnce;
    };
    // The "Landscape" setting alone does not give side by side: the 736 phone and the narrowed pad
    // windows stay portrait, and only the full 1024x768 pad window splits.
    const std::vector<Case> cases{
        {"phone 568", "phone568", "", {}, {320, 568}, true, 640, {0, 20, 320, 548}, {320, 20, 320, 548}, false},
        {"phone 736", "phone736", "Landscape", {}, {414, 736}, true, 828, {0, 20, 414, 716}, {414, 20, 414, 716}, true},
        {"pad with Portrait", "pad", "Portrait", {}, {768, 1024}, true, 1536, {0, 20, 768, 1004}, {768, 20, 768, 1004},
         false},
        {"pad landscape, side by side", "pad", "", {}, {1024, 768}, false, 1024, {0, 20, 512, 748},
         {512, 20, 512, 748}, true},
        {"pad, narrow window", "pad", "Landscape", {600, 768}, {600, 768}, true, 1200, {0, 20, 600, 748},
         {600, 20, 600, 748}, true},
        {"pad, small wide window", "pad", "Landscape", {700, 568}, {700, 568}, true, 1400, {0, 20, 700, 548},
         {700, 20, 700, 548}, true},
    };
    for (const auto &c : cases) {
        // An empty orientation removes the key, so the previous case's setting does not carry
        // over.
        if (*c.orientation)
            setDefault(SettingsKeys::SupportOrientation, c.orientation);
        else
            UserDefaults::shared().removeObjectForKey(SettingsKeys::SupportOrientation);
        replaceRoot(c.device);
        if (!c.narrowedTo.isEmpty()) {
            // The loop is run so the narrowed size is applied and laid out before the checks.
            window()->resize(c.narrowedTo);
            test::runLoopFor(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(window()->size(), c.window) << c.what;
        EXPECT_EQ(root()->isPortrait(), c.portrait) << c.what;
        EXPECT_EQ(root()->customOrientation(), c.portrait ? 1 : 3) << c.what;
        EXPECT_EQ(root()->scrollView()->contentSize(), QSize(c.contentWidth, c.window.height())) << c.what;
        EXPECT_EQ(record()->view()->geometry(), c.recordPage) << c.what;
        EXPECT_EQ(files()->view()->geometry(), c.filesPage) << c.what;
        EXPECT_EQ(files()->isLoading(), c.listLoadedAtOnce) << c.what;
        if (!c.portrait) {
            // With both pages on screen side by side, the List button must be disabled.
            EXPECT_FALSE(record()->listOrStopButton()->isEnabled()) << c.what << ": List while side by side";
        }
        EXPECT_EQ(root()->isCanRotate(), true) << c.what;

        root()->navViewWithIndex(1);
        ASSERT_TRUE(test::runLoopUntil([&] { return !root()->scrollView()->isAnimating(); })) << c.what;
        // Side by side both pages already show, so paging stays at page 0 with offset 0; in
        // portrait it moves one window width, e.g. 320.
        EXPECT_EQ(root()->currentIndex(), c.portrait ? 1 : 0) << c.what << ": paging only one page at a time";
        EXPECT_EQ(root()->scrollView()->contentOffset(), QPoint(c.portrait ? c.window.width() : 0, 0)) << c.what;
    }
}

TEST_F(ShellTest, PageBookkeepingFollowsTheOffsetAndStopsPlaybackOnTheWayBack)
{
    addRecordings();
    const auto sink = NullSink::install();
    launch();
    // At scale 1 the move animates, so didScroll fires with in-between offsets; more than two of
    // them show a real animation.
    Animation::setDurationScale(1.0); // a real move, with many intermediate offsets
    std::vector<int> offsets;
    QObject::connect(root()->scrollView(), &PagingView::didScroll, [&](QPoint p) { offsets.push_back(p.x()); });
    const size_t viewsBefore = AnalyticsTracker::shared().screenViews().size();

    root()->navViewWithIndex(1);
    // 375 is one window width of the default profile, which is the offset of page 1.
    ASSERT_TRUE(test::runLoopUntil([&] { return !offsets.empty() && offsets.back() == 375; }));
    EXPECT_GT(offsets.size(), 2u);
    EXPECT_EQ(root()->currentIndex(), 1);
    // This is checked at the moment of arrival, before the delayed load.
    EXPECT_FALSE(files()->isLoading()) << "the list loads 0.1 s after arriving";
    ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
    EXPECT_EQ(files()->current()->tableView()->numberOfRowsInSection(0), 4);

    // Playback is started on the list so that the way back can be shown to stop it.
    root()->fileListPage().play();
    EXPECT_EQ(listState(), "levels 1 row 0 playing");
    offsets.clear();
    root()->navViewWithIndex(0);
    ASSERT_TRUE(test::runLoopUntil([&] { return !offsets.empty() && offsets.back() == 0; }));
    EXPECT_EQ(root()->currentIndex(), 0);
    EXPECT_FALSE(files()->isPlaying()) << "leaving the list stops its playback";

    const auto views = AnalyticsTracker::shared().screenViews();
    // Only views logged after the count taken before paging are compared, so launch's own view is
    // left out; each arrival adds one, in order.
    EXPECT_EQ(std::vector<std::string>(views.begin() + long(viewsBefore), views.end()),
              (std::vector<std::string>{"Files Screen", "Record Screen"}));
}

TEST_F(ShellTest, WithoutAPasscodeNothingCoversThePages)
{
    launch();
    // Either an unbuilt or a hidden cover counts as no cover.
    EXPECT_FALSE(root()->loginViewController()->isViewLoaded() &&
                 root()->loginViewController()->view()->isVisible());
    // Without a passcode, a return to the foreground does not show the cover either.
    NotificationCenter::shared().post(NotificationCenter::WillEnterForeground);
    EXPECT_FALSE(root()->loginViewController()->isViewLoaded() &&
                 root()->loginViewController()->view()->isVisible());
    // The tap reaches the List button, which pages to the list.
    test::tapCenter(record()->listOrStopButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
}

TEST_F(ShellTest, WithAPasscodeTheCoverTakesEveryTapAtLaunchAndAfterEachReturn)
{
    // The passcode is set before launch so the first root controller finds it.
    setDefault(SettingsKeys::SavedPassword, "stored");
    launch();
    QWidget *cover = root()->loginViewController()->view();
    ASSERT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->geometry(), root()->view()->rect());
    // The cover is a child of the root's view and fills all of it, so it lies over both pages and
    // takes their taps.
    EXPECT_EQ(cover->parentWidget(), root()->view());

    test::tapCenter(record()->listOrStopButton());
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(root()->currentIndex(), 0) << "the List button under the cover cannot be reached";

    // login() hides the cover at once; the checks that follow show when it comes back.
    root()->login();
    EXPECT_FALSE(cover->isVisible());
    // Minimising the window sends the app to the background, restoring it brings it back.
    minimize();
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(cover->isVisible());
    restore();
    // Restoring shows the cover again, but not at once, hence the wait.
    ASSERT_TRUE(test::runLoopUntil([&] { return cover->isVisible(); }));
    root()->login();
    NotificationCenter::shared().post(NotificationCenter::WillEnterForeground);
    // The posted notification shows the cover before post() returns.
    EXPECT_TRUE(cover->isVisible());
    root()->login();

    // A root controller made later (the rotate button) does not lock when it appears.
    replaceRoot("phone667");
    EXPECT_FALSE(root()->loginViewController()->isViewLoaded() &&
                 root()->loginViewController()->view()->isVisible());
}

// The watch's commands act on the page in front by the page rules: the list's playback only on
// the list page, recording and stopping only on the record page.
TEST_F(ShellTest, TheWatchsCommandsFollowThePageRules)
{
    addRecordings();
    const auto sink = NullSink::install();
    launch();
    // The extra fields are copied first and "action" is inserted after them, so it replaces any
    // "action" among them.
    const auto command = [&](const char *action, const QJsonObject &more = {}) {
        QJsonObject message = more;
        message.insert("action", action);
        return WatchLink::perform(root(), message);
    };
    struct Case {
        const char *operation;
        std::function<void()> call;
        const char *onRecordPage; // the record screen's answer ("recordW", "pauseW", "stopW"), or
                                  // the list's state afterwards
        const char *onFilesPage;  // the list's state afterwards
    };
    // On the record page the list's own commands leave row 1 paused, while on the list page they
    // move or play it; record, pause and stop act only on the record page, and "back" there leaves
    // the folder open at two levels.
    const std::vector<Case> cases{
        {"previous", [&] { command("previous"); }, "levels 1 row 1 paused", "levels 1 row 0 paused"},
        {"next", [&] { command("next"); }, "levels 1 row 1 paused", "levels 1 row 2 paused"},
        {"plus", [&] { command("plus"); }, "levels 1 row 1 paused", "levels 1 row 1 playing"},
        {"minus", [&] { command("minus"); }, "levels 1 row 1 paused", "levels 1 row 1 playing"},
        {"play", [&] { command("play"); }, "levels 1 row 1 paused", "levels 1 row 1 playing"},
        {"record", [&] { command("record"); }, "recordW", "levels 1 row 1 paused"},
        {"pause", [&] { command("pause"); }, "pauseW", "levels 1 row 1 paused"},
        {"stop", [&] { command("stop"); }, "stopW", "levels 1 row 1 paused"},
        {"back", [&] { command("back"); }, "levels 2 row -1 paused", "levels 1 row -1 paused"},
        {"selectFirst", [&] { EXPECT_TRUE(root()->fileListPage().selectFirst()); }, "levels 1 row 0 paused",
         "levels 1 row 0 paused"},
    };
    // The microphone is refused (the fixture), so the record screen's entries show their effect
    // without recording: a start ends in the permission alert, a stop while idle pages to the list.
    for (const int page : {0, 1}) {
        for (const auto &c : cases) {
            root()->navViewWithIndex(1);
            ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
            ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
            // Each case starts from the second recording selected and paused, or for "back"
            // from an open folder.
            files()->back();
            files()->current()->tableView()->reloadData();
            if (std::string(c.operation) == "back") {
                openFolder();
            } else {
                files()->current()->tableView()->selectRow({0, 1});
                files()->current()->didSelectRowAtIndexPath({0, 1});
            }
            root()->navViewWithIndex(page);
            ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == page; }));
            if (page == 0 && std::string(c.operation) != "back") {
                // Paging to the record screen stops the list; the selection stays.
                files()->current()->didSelectRowAtIndexPath({0, 1});
            }
            // The command acts on whichever page is in front.
            c.call();
            const std::string expected = page == 0 ? c.onRecordPage : c.onFilesPage;
            // Record and pause on the record page end in the permission alert; it is dismissed so
            // the next case starts without one, and the list's state is not checked.
            if (expected == "recordW" || expected == "pauseW") {
                ASSERT_TRUE(test::runLoopUntil([&] { return record()->alert() != nullptr; }))
                    << c.operation << " on page " << page;
                record()->alert()->dismissWithClickedButtonIndex(0);
                ASSERT_TRUE(test::runLoopUntil([&] { return record()->alert() == nullptr; }));
                continue;
            }
            // A stop while idle pages to the list, and reaching page 1 is the whole check.
            if (expected == "stopW") {
                ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; })) << c.operation;
                continue;
            }
            test::runLoopFor(std::chrono::milliseconds(20));
            // No alert after a list command shows that it started no recording.
            EXPECT_EQ(record()->alert(), nullptr) << c.operation << " on page " << page;
            EXPECT_EQ(listState(), expected) << c.operation << " on page " << page;
            // Playback is stopped so the next case starts paused.
            files()->stopPlay();
        }
    }

    // The state on each page, from the defaults of an idle record screen and a list that plays
    // nothing and has nothing selected.
    files()->stopPlay();
    files()->current()->tableView()->reloadData();
    root()->navViewWithIndex(0);
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 0; }));
    // The record page answers with current "record", idle and paused, at time 0.
    EXPECT_EQ(command("info"), (QJsonObject{{"current", "record"}, {"recording", false}, {"paused", true}, {"time", 0},
                                            {"success", true}}));
    root()->navViewWithIndex(1);
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
    UserDefaults::shared().setInteger(SettingsKeys::StepSeconds, 45);
    // The volume in the command is applied to the system volume and echoed back by the next
    // "info".
    command("adjust", {{"volume", 0.25}});
    EXPECT_FLOAT_EQ(SystemVolume::shared().volume().value_or(-1), 0.25f);
    // On the list page with nothing selected, the answer has duration 0, an empty name and the
    // volume just set.
    EXPECT_EQ(command("info"), (QJsonObject{{"current", "play"}, {"recording", false}, {"paused", true},
                                            {"duration", 0}, {"time", 0}, {"volume", 0.25}, {"step", 20},
                                            {"name", ""}, {"success", true}}));

    // A recording stopped by the watch: the list selects the new recording at once and the page
    // moves to it; the recording stays prepared with its length while the page moves, so the
    // bar and the watch's next "info" show it.
    root()->navViewWithIndex(0);
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 0; }));
    // At scale 1 the paging animates, so the list's selection of the new recording overlaps the
    // move.
    Animation::setDurationScale(1); // the page moves while the list selects
    root()->fileListPage().selectNewRecording(true);
    root()->navViewWithIndex(1);
    // This waits for the move to finish and for the list's hud to go.
    ASSERT_TRUE(test::runLoopUntil([&] {
        return root()->scrollView()->contentOffset().x() == root()->scrollView()->width() && !files()->current()->hud();
    }));
    // Moves are instant again for the rest of the test.
    Animation::setDurationScale(0);
    EXPECT_EQ(listState(), "levels 1 row 0 paused");
    // The new recording is about one second long, within 0.05 s, and the bar's right label shows
    // that length as formatted by the helper.
    EXPECT_NEAR(files()->currentPlayerDuration(), 1.0, 0.05);
    EXPECT_EQ(files()->bar().timeRightLabel()->text().toStdString(), Helper::shared().displayTime(files()->currentPlayerDuration()));
    EXPECT_NEAR(command("info").value("duration").toDouble(), 1.0, 0.05);

    // toplay shows the list and selects its first row; the store always has its Documents root.
    root()->navViewWithIndex(0);
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 0; }));
    // Row 2 is selected first, so the later check shows that toplay chose row 0.
    files()->current()->tableView()->selectRow({0, 2});
    // success is answered at once; the move to the list page comes afterwards, hence the wait.
    EXPECT_EQ(command("toplay").value("success"), true);
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
    EXPECT_EQ(listState(), "levels 1 row 0 paused");
}

TEST_F(ShellTest, AtTheEndOfARotationTheFileListStaysInFrontOnlyWhilePlayingInPortrait)
{
    addRecordings();
    const auto sink = NullSink::install();
    launch("pad");
    // The loop runs twice, playing and then stopped, from the same side-by-side start.
    for (const bool playing : {true, false}) {
        // From the side-by-side layout to a portrait window.
        window()->resize(1024, 768);
        ASSERT_TRUE(test::runLoopUntil([&] { return !root()->isPortrait(); }));
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
        ASSERT_TRUE(test::runLoopUntil([&] { return !root()->isRotating(); }));
        // Side by side, with both pages shown, the offset is 0.
        EXPECT_EQ(root()->scrollView()->contentOffset(), QPoint(0, 0));
        if (playing)
            files()->play();
        else
            files()->stopPlay();
        ASSERT_EQ(files()->isPlaying(), playing);

        window()->resize(768, 1024);
        ASSERT_TRUE(test::runLoopUntil([&] { return root()->isPortrait() && !root()->isRotating(); })) << playing;
        // Playing keeps the list in front, at page 1 with offset 768 (one window width); stopped,
        // the record page returns at page 0.
        EXPECT_EQ(root()->currentIndex(), playing ? 1 : 0) << playing;
        EXPECT_EQ(root()->scrollView()->contentOffset(), QPoint(playing ? 768 : 0, 0)) << playing;
        EXPECT_EQ(files()->isPlaying(), playing) << "re-layout never stops playback";
    }
}

TEST_F(ShellTest, AResizeWithinTheLayoutKeepsThePageInFront)
{
    launch();
    struct Case {
        const char *device;
        const char *orientation; // "SupportOrientation"
        int page;                // in front before the resize
        QSize resizedTo;
    };
    // Every resize here keeps the portrait layout; tapping List puts page 1 in front before the
    // resize.
    for (const Case c : {Case{"phone568", "", 1, {500, 800}}, Case{"phone667", "", 1, {375, 900}},
                         Case{"phone736", "", 0, {600, 736}}, Case{"pad", "Portrait", 1, {700, 1000}},
                         Case{"pad", "Portrait", 0, {600, 900}}}) {
        const std::string what = std::string(c.device) + " page " + std::to_string(c.page);
        setDefault(SettingsKeys::SupportOrientation, c.orientation);
        replaceRoot(c.device);
        if (c.page == 1)
            test::tapCenter(record()->listOrStopButton());
        ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == c.page; })) << what;
        ASSERT_FALSE(files()->isPlaying()) << what;

        window()->resize(c.resizedTo);
        // This gives 50 ms for the resize to be applied and laid out.
        test::runLoopFor(std::chrono::milliseconds(50));
        ASSERT_TRUE(root()->isPortrait()) << what;
        EXPECT_EQ(root()->currentIndex(), c.page) << what;
        // The offset follows the new width: page 1 of the 568 phone resized to 500 wide sits at
        // 500.
        EXPECT_EQ(root()->scrollView()->contentOffset(), QPoint(c.page * c.resizedTo.width(), 0)) << what;
    }
}

TEST_F(ShellTest, ScreenshotsOfEveryDeviceProfile)
{
    launch();
    // The pictures go to a screenshots folder relative to the working directory.
    QDir().mkpath("screenshots");
    struct Shot {
        const char *device;
        const char *orientation;
        int page;
        const char *file;
    };
    for (const Shot shot : {Shot{"phone568", "", 0, "phone568-record"}, Shot{"phone667", "", 0, "phone667-record"},
                            Shot{"phone736", "", 1, "phone736-files"}, Shot{"pad", "Portrait", 0, "pad-portrait"},
                            Shot{"pad", "Landscape", 0, "pad-landscape"}}) {
        setDefault(SettingsKeys::SupportOrientation, shot.orientation);
        replaceRoot(shot.device);
        root()->navViewWithIndex(shot.page);
        ASSERT_TRUE(test::runLoopUntil([&] { return !root()->scrollView()->isAnimating() && !root()->isRotating(); }))
            << shot.file;
        const QString path = QString("screenshots/%1.png").arg(shot.file);
        // A failed save stops the test, since nothing else checks the file.
        ASSERT_TRUE(window()->grab().save(path)) << path.toStdString();
        // What a look at the picture would check: the controls shown lie inside the window and
        // apart (side by side both pages are shown, else the one in front).
        const bool sideBySide = !root()->isPortrait();
        if (sideBySide || shot.page == 0) {
            EXPECT_EQ(test::layoutFaults(window(), recordControls()), std::vector<std::string>{}) << shot.file;
        }
        if (sideBySide || shot.page == 1) {
            EXPECT_EQ(test::layoutFaults(window(), listControls(), listOverhang, listOverhang), std::vector<std::string>{})
                << shot.file;
        }
    }
}
