// The root controller: layouts, paging, the lock cover, the facade and rotation.
#include "ShellFixture.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/SettingsKeys.h"
#include "platform/ui/Button.h"
#include "platform/services/AnalyticsTracker.h"
#include "platform/services/SystemVolume.h"
#include "lock/LoginViewController.h"

#include <QDir>

namespace {

size_t count(const std::vector<std::string> &calls, const std::string &call)
{
    return size_t(std::count(calls.begin(), calls.end(), call));
}

} // namespace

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
        int contentWidth;
        QRect recordPage;
        QRect filesPage;
        bool listLoadedAtOnce;
    };
    const std::vector<Case> cases{
        {"phone 568", "phone568", "", {}, {320, 568}, true, 640, {0, 20, 320, 548}, {320, 20, 320, 548}, false},
        {"phone 736", "phone736", "Landscape", {}, {414, 736}, true, 828, {0, 20, 414, 716}, {414, 20, 414, 716}, true},
        {"pad with Portrait", "pad", "Portrait", {}, {768, 1024}, true, 1536, {0, 20, 768, 1004}, {768, 20, 768, 1004},
         false},
        {"pad landscape, side by side", "pad", "", {}, {1024, 768}, false, 1024, {0, 20, 512, 748},
         {512, 20, 512, 748}, true},
        {"pad, narrow window", "pad", "Landscape", {600, 768}, {600, 768}, true, 1200, {0, 20, 600, 748},
         {600, 20, 600, 748}, true},
    };
    for (const auto &c : cases) {
        if (*c.orientation)
            setDefault(SettingsKeys::SupportOrientation, c.orientation);
        else
            UserDefaults::shared().removeObjectForKey(SettingsKeys::SupportOrientation);
        replaceRoot(c.device);
        if (!c.narrowedTo.isEmpty()) {
            window()->resize(c.narrowedTo);
            test::runLoopFor(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(window()->size(), c.window) << c.what;
        EXPECT_EQ(root()->isPortrait(), c.portrait) << c.what;
        EXPECT_EQ(root()->customOrientation(), c.portrait ? 1 : 3) << c.what;
        EXPECT_EQ(root()->scrollView()->contentSize(), QSize(c.contentWidth, c.window.height())) << c.what;
        EXPECT_EQ(record()->view()->geometry(), c.recordPage) << c.what;
        EXPECT_EQ(files()->view()->geometry(), c.filesPage) << c.what;
        EXPECT_EQ(root()->isLoading(), c.listLoadedAtOnce) << c.what;
        if (!c.portrait) {
            EXPECT_FALSE(record()->listOrStopButton()->isEnabled()) << c.what << ": List while side by side";
        }
        EXPECT_EQ(root()->isCanRotate(), true) << c.what;

        root()->navViewWithIndex(1);
        test::runLoopFor(std::chrono::milliseconds(20));
        EXPECT_EQ(root()->currentIndex(), c.portrait ? 1 : 0) << c.what << ": paging only one page at a time";
    }
}

TEST_F(ShellTest, PageBookkeepingFollowsTheOffsetAndStopsPlaybackOncePerScroll)
{
    launch();
    Animation::setDurationScale(1.0); // a real move, with many intermediate offsets
    std::vector<int> offsets;
    QObject::connect(root()->scrollView(), &PagingView::didScroll, [&](QPoint p) { offsets.push_back(p.x()); });
    const size_t viewsBefore = AnalyticsTracker::shared().screenViews().size();

    root()->navViewWithIndex(1);
    ASSERT_TRUE(test::runLoopUntil([&] { return !offsets.empty() && offsets.back() == 375; }));
    EXPECT_GT(offsets.size(), 2u);
    EXPECT_EQ(root()->currentIndex(), 1);
    EXPECT_EQ(count(files()->calls(), "stopPlay"), 1u) << "one stop for the whole scroll";
    EXPECT_FALSE(root()->isLoading()) << "the list loads 0.1 s after arriving";
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->isLoading(); }));
    EXPECT_EQ(count(files()->calls(), "reloadFiles"), 1u);

    offsets.clear();
    root()->navViewWithIndex(0);
    ASSERT_TRUE(test::runLoopUntil([&] { return !offsets.empty() && offsets.back() == 0; }));
    EXPECT_EQ(root()->currentIndex(), 0);
    EXPECT_EQ(count(files()->calls(), "stopPlay"), 3u) << "once on the way, once on arriving at the record page";

    const auto views = AnalyticsTracker::shared().screenViews();
    EXPECT_EQ(std::vector<std::string>(views.begin() + long(viewsBefore), views.end()),
              (std::vector<std::string>{"Files Screen", "Record Screen"}));
}

TEST_F(ShellTest, WithoutAPasscodeNothingCoversThePages)
{
    launch();
    EXPECT_FALSE(root()->loginViewController()->isViewLoaded() &&
                 root()->loginViewController()->view()->isVisible());
    NotificationCenter::shared().post(NotificationCenter::WillEnterForeground);
    EXPECT_FALSE(root()->loginViewController()->isViewLoaded() &&
                 root()->loginViewController()->view()->isVisible());
    test::tapCenter(record()->listOrStopButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
}

TEST_F(ShellTest, WithAPasscodeTheCoverTakesEveryTapAtLaunchAndAfterEachReturn)
{
    setDefault(SettingsKeys::SavedPassword, "stored");
    launch();
    QWidget *cover = root()->loginViewController()->view();
    ASSERT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->geometry(), root()->view()->rect());
    EXPECT_EQ(cover->parentWidget(), root()->view());

    test::tapCenter(record()->listOrStopButton());
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(root()->currentIndex(), 0) << "the List button under the cover cannot be reached";

    root()->login();
    EXPECT_FALSE(cover->isVisible());
    // Minimising the window sends the app to the background, restoring it brings it back.
    window()->showMinimized();
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(cover->isVisible());
    window()->showNormal();
    ASSERT_TRUE(test::runLoopUntil([&] { return cover->isVisible(); }));
    root()->login();
    NotificationCenter::shared().post(NotificationCenter::WillEnterForeground);
    EXPECT_TRUE(cover->isVisible());
    root()->login();

    // A root controller made later (the rotate button) does not lock when it appears.
    replaceRoot("phone667");
    EXPECT_FALSE(root()->loginViewController()->isViewLoaded() &&
                 root()->loginViewController()->view()->isVisible());
}

TEST_F(ShellTest, FacadeOperationsFollowTheirPageRules)
{
    launch();
    struct Case {
        const char *operation;
        std::function<void()> call;
        const char *onRecordPage; // call noted by a page, "" for none
        const char *onFilesPage;
    };
    RootViewController *r = nullptr;
    const std::vector<Case> cases{
        {"previous", [&] { EXPECT_FALSE(r->previous()); }, "", "previous"},
        {"next", [&] { EXPECT_FALSE(r->next()); }, "", "next"},
        {"plus", [&] { r->plus(); }, "", "plus"},
        {"minus", [&] { r->minus(); }, "", "minus"},
        {"play", [&] { r->play(); }, "", "play"},
        {"record", [&] { r->record(); }, "recordW", ""},
        {"pause", [&] { r->pause(); }, "pauseW", "pause"},
        {"stop", [&] { r->stop(); }, "stopW", ""},
        {"back", [&] { r->back(); }, "", "back"},
        {"selectFirst", [&] { EXPECT_FALSE(r->selectFirst()); }, "selectFirst", "selectFirst"},
    };
    // The microphone is refused (the fixture), so the record screen's entries show their effect
    // without recording: a start ends in the permission alert, a stop while idle pages to the list.
    // The list loads 0.1 s after it is first shown; a case starts once that load has been noted.
    bool listShown = false;
    for (const int page : {0, 1}) {
        for (const auto &c : cases) {
            r = root();
            r->navViewWithIndex(page);
            ASSERT_TRUE(test::runLoopUntil([&] { return r->currentIndex() == page; }));
            listShown = listShown || page == 1;
            ASSERT_TRUE(test::runLoopUntil([&] { return !listShown || files()->isLocading(); }));
            const auto filesBefore = files()->calls();
            c.call();
            const std::string expected = page == 0 ? c.onRecordPage : c.onFilesPage;
            if (expected == "recordW" || expected == "pauseW") {
                ASSERT_TRUE(test::runLoopUntil([&] { return record()->alert() != nullptr; }))
                    << c.operation << " on page " << page;
                record()->alert()->dismissWithClickedButtonIndex(0);
                ASSERT_TRUE(test::runLoopUntil([&] { return record()->alert() == nullptr; }));
                continue;
            }
            if (expected == "stopW") {
                ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; })) << c.operation;
                listShown = true;
                continue;
            }
            test::runLoopFor(std::chrono::milliseconds(20));
            EXPECT_EQ(record()->alert(), nullptr) << c.operation << " on page " << page;
            const auto &calls = files()->calls();
            const std::vector<std::string> added(calls.begin() + long(filesBefore.size()), calls.end());
            if (expected.empty()) {
                EXPECT_TRUE(added.empty()) << c.operation << " on page " << page;
            } else {
                ASSERT_FALSE(added.empty()) << c.operation << " on page " << page;
                EXPECT_EQ(added.front(), expected) << c.operation << " on page " << page;
            }
        }
    }

    // Answers that hold on any page, from the defaults of an idle record screen and a list that
    // plays nothing and has nothing selected.
    for (const int page : {0, 1}) {
        root()->navViewWithIndex(page);
        ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == page; }));
        EXPECT_FALSE(root()->recording());
        EXPECT_TRUE(root()->paused());
        EXPECT_EQ(root()->duration(), 0);
        EXPECT_EQ(root()->currentTime(), 0);
        EXPECT_EQ(root()->recordName(), "");
        EXPECT_EQ(root()->step(), 5);
    }
    UserDefaults::shared().setInteger(SettingsKeys::StepSeconds, 45);
    EXPECT_EQ(root()->step(), 20);

    root()->setIsWatch(true);
    root()->setNeedSelectFirst(true);
    EXPECT_TRUE(root()->isWatch());
    EXPECT_TRUE(root()->needSelectFirst());

    root()->setVolume(0.25f);
    EXPECT_FLOAT_EQ(root()->volume(), 0.25f);
    EXPECT_FLOAT_EQ(SystemVolume::shared().volume().value_or(-1), 0.25f);

    // toplay shows the list and selects its first row; the store always has its Documents root.
    root()->navViewWithIndex(0);
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 0; }));
    EXPECT_TRUE(root()->toplay());
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
    EXPECT_EQ(files()->calls().back(), "selectFirst");
}

TEST_F(ShellTest, AtTheEndOfARotationTheFileListStaysInFrontOnlyWhilePlayingInPortrait)
{
    launch("pad");
    for (const bool playing : {true, false}) {
        // From the side-by-side layout to a portrait window.
        window()->resize(1024, 768);
        ASSERT_TRUE(test::runLoopUntil([&] { return !root()->isPortrait(); }));
        test::runLoopFor(std::chrono::milliseconds(20));
        EXPECT_EQ(root()->scrollView()->contentOffset(), QPoint(0, 0));
        files()->setPlaying(playing);
        const size_t stops = count(files()->calls(), "stopPlay");

        window()->resize(768, 1024);
        test::runLoopFor(std::chrono::milliseconds(50));
        EXPECT_TRUE(root()->isPortrait());
        EXPECT_EQ(root()->currentIndex(), playing ? 1 : 0) << playing;
        EXPECT_EQ(root()->scrollView()->contentOffset(), QPoint(playing ? 768 : 0, 0)) << playing;
        EXPECT_EQ(count(files()->calls(), "stopPlay"), stops) << "re-layout never stops playback";
        EXPECT_EQ(files()->isPlaying(), playing);
    }
}

TEST_F(ShellTest, ScreenshotsOfEveryDeviceProfile)
{
    launch();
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
        test::runLoopFor(std::chrono::milliseconds(150));
        const QString path = QString("screenshots/%1.png").arg(shot.file);
        ASSERT_TRUE(window()->grab().save(path)) << path.toStdString();
    }
}
