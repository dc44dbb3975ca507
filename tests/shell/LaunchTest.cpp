// Launch steps, the window and the quick actions.
#include "ShellFixture.h"

#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Paths.h"
#include "platform/services/AnalyticsSession.h"
#include "platform/services/AnalyticsTracker.h"
#include "shell/SingleInstance.h"
#include "store/CloudHelper.h"
#include "tests/fakes/FakeCloudProvider.h"

#include <QProcess>
#include <unistd.h>

// Launch is checked against all of its side effects in one run: the emptied temporary folder, the
// quick actions, the status bar style, analytics, the first screen view and the window.
TEST_F(ShellTest, LaunchClearsTheTemporaryFilesRegistersTheQuickActionsAndConfiguresAnalytics)
{
    // Both a file and a subfolder are left behind, so the empty listing afterwards shows that
    // launch removes folders as well as files.
    test::writeFile(Paths::join(Paths::temporary(), "temp.mp3"), "left over");
    FileOps::createDirectories(Paths::join(Paths::temporary(), "middle"), 0700);
    launch();

    EXPECT_TRUE(FileOps::listDirectory(Paths::temporary()).empty());
    const auto &items = Application::shared().shortcutItems();
    // Each entry is a type, a localization key and an icon name; the loop compares by index, so
    // the actions must be registered in exactly this order.
    const std::vector<std::tuple<std::string, std::string, std::string>> expected{
        {"one", "RecordWithNowPlaying", "ShortApp.png"},
        {"two", "RecordOnlyWhenSpeaking", "ShortSmart.png"},
        {"three", "IncreaseVolumeForRecording", "ShortGain.png"},
        {"four", "RecordAtScheduledTime", "ShortTiming.png"},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const auto &[type, key, icon] = expected[i];
        EXPECT_EQ(items[i].type, type);
        EXPECT_EQ(items[i].localizedTitle, localized(key));
        // Matching localized(key) alone would also pass if the lookup handed back the key
        // unchanged; this second check rules that out.
        EXPECT_NE(items[i].localizedTitle, key) << "every title has an English text";
        EXPECT_EQ(items[i].iconName, icon);
    }
    EXPECT_EQ(Application::shared().statusBarStyle(), 1);

    const auto settings = AnalyticsTracker::shared().settings();
    EXPECT_TRUE(settings.trackUncaughtExceptions);
    EXPECT_EQ(settings.dispatchIntervalSeconds, 20);
    EXPECT_EQ(settings.logLevel, 4);
    EXPECT_TRUE(AnalyticsSession::shared().isStarted());
    // The first screen view is reported when the root's view is built, and kept on disk.
    EXPECT_EQ(AnalyticsTracker::shared().screenViews(), std::vector<std::string>{"Record Screen"});
    // The name is matched with a tab before it and a newline after it, so it must be a whole last
    // field of a logged line; with value_or(""), a missing log fails the find instead of the read.
    EXPECT_NE(FileOps::readFile(AnalyticsTracker::logPath()).value_or("").find("\tRecord Screen\n"),
              std::string::npos);

    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(window()->rootViewController(), root());
    // With no profile named, launch() must give a 375x667 window, and the root's view must fill it
    // exactly.
    EXPECT_EQ(window()->size(), QSize(375, 667));
    EXPECT_EQ(root()->view()->geometry(), window()->rect());
}

// A move across file systems or an import copies under a hidden name beside its target; a kill
// during the copy leaves it there. The next launch removes every one below the recordings'
// folder and nothing else: not a user's file of a like name, not what a link leads to.
TEST_F(ShellTest, LaunchRemovesTheCopiesAKillCutShortInTheRecordingsFolders)
{
    const std::string documents = Paths::documents();
    const test::TempDir outside;
    FileOps::createDirectories(Paths::join(documents, "Folder/Inner"), 0700);
    // Each name is the hidden prefix plus six characters, placed at the top level and one and two
    // folders down, so the removal must walk every depth.
    const std::vector<std::string> cutShort{".partial-Ab12Cd", "Folder/.partial-x9Y8z7", "Folder/Inner/.partial-000000"};
    for (const auto &name : cutShort)
        test::writeFile(Paths::join(documents, name), "half a recording");
    // None of these may go: the first lacks the prefix, the second carries it in a longer dotted
    // name, and the third has nothing after it, so the match must be narrower than the prefix
    // alone.
    const std::vector<std::string> kept{"memo.m4a", ".partial-notes.txt", "Folder/.partial-"};
    for (const auto &name : kept)
        test::writeFile(Paths::join(documents, name), "kept");
    test::writeFile(outside.file(".partial-Zz11Yy"), "kept");
    // The link leads out of the documents folder to a matching name; if the link were not in
    // place, the check on that file would prove nothing, hence the assertion.
    ASSERT_EQ(::symlink(outside.path().c_str(), Paths::join(documents, "Link").c_str()), 0);
    launch();

    for (const auto &name : cutShort)
        EXPECT_FALSE(FileOps::exists(Paths::join(documents, name))) << name;
    for (const auto &name : kept)
        EXPECT_EQ(FileOps::readFile(Paths::join(documents, name)), "kept") << name;
    EXPECT_EQ(FileOps::readFile(outside.file(".partial-Zz11Yy")), "kept");
}

TEST_F(ShellTest, TheWindowIsNeverSmallerThanTheProfile)
{
    launch("phone568");
    EXPECT_EQ(window()->minimumSize(), QSize(320, 568));
    // This asks for less than the minimum; after the event loop runs, the window must still be
    // 320x568.
    window()->resize(240, 400);
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(window()->size(), QSize(320, 568)) << "the controls would overlap";
    replaceRoot("pad");
    EXPECT_EQ(window()->minimumSize(), QSize(320, 568)) << "the pad turns and splits down to a phone's width";
}

TEST_F(ShellTest, AQuickActionBeforeTheWindowExistsRunsOnceItIsBuiltAndEachTypeReachesItsEntry)
{
    addRecordings();
    // The action is performed before launch() builds the window; the app button's tag of 1
    // afterwards shows it was held and then run once the record page existed.
    Application::shared().performShortcutItem("one");
    launch();
    EXPECT_EQ(record()->appButton()->tag(), 1);
    // The fixture refuses the microphone, so each recording start ends in the permission alert,
    // which must be dismissed before the next action.
    dismissPermissionAlert();

    // Each action first leaves the file list (back to its top level, only from its page) and
    // shows the record page, then sets up its mode and asks to record.
    root()->navViewWithIndex(1);
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
    ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
    // With a folder open the list has two levels, which lets the depth check below tell whether an
    // action went back.
    openFolder();
    const std::vector<std::pair<const char *, std::function<bool()>>> actions{
        {"two", [&] { return record()->isSmart() && record()->noiseValue() == 0.6f; }},
        {"three", [&] { return record()->inputGainButton()->tag() == 1; }},
        {"four", [&] { return record()->timing(); }},
    };
    for (const auto &[type, modeIsOn] : actions) {
        Application::shared().performShortcutItem(type);
        EXPECT_EQ(root()->currentIndex(), 0) << type;
        // Only "two" runs while the list page is in front, so only it goes back to one level; the
        // others start from the record page and leave the depth at two.
        EXPECT_EQ(files()->viewControllers().size(), std::string(type) == "two" ? 1u : 2u) << type;
        if (std::string(type) == "two")
            openFolder();
        EXPECT_TRUE(modeIsOn()) << type;
        EXPECT_FALSE(record()->isApp()) << type << ": the modes of the previous action are reset";
        dismissPermissionAlert();
    }
    Application::shared().performShortcutItem("five");
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(record()->alert(), nullptr) << "an unknown type starts nothing";
    EXPECT_TRUE(record()->timing());
    EXPECT_EQ(files()->viewControllers().size(), 2u) << "back goes to the file list only from its page";
}

TEST_F(ShellTest, AQuickActionFromASecondInvocationReachesTheRunningApp)
{
    launch();
    SingleInstance instance;
    // Each received message is handed to the delegate, so a request forwarded by the second
    // process reaches the running app.
    ASSERT_TRUE(instance.listen([this](const std::string &message) { delegate.receive(message); }));

    QProcess second;
    // The second process only hands the action over, and it must exit normally with code 0.
    second.start(VOICEREC_APP, {"--quick-action", "three"});
    ASSERT_TRUE(test::runLoopUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->inputGainButton()->tag() == 1; }));
    dismissPermissionAlert();

    // A plain second start only brings the running app forward.
    QProcess plain;
    plain.start(VOICEREC_APP, {});
    ASSERT_TRUE(test::runLoopUntil([&] { return plain.state() == QProcess::NotRunning; }));
    EXPECT_EQ(plain.exitCode(), 0);
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(record()->alert(), nullptr);
}

TEST(SingleInstance, WithoutARunningAppNothingTakesTheRequestAndOverlongOnesAreRefused)
{
    EXPECT_FALSE(SingleInstance::forward("quick-action one"));
    SingleInstance instance;
    std::vector<std::string> received;
    ASSERT_TRUE(instance.listen([&](const std::string &message) { received.push_back(message); }));
    // A message of maximumMessage characters is refused, so accepted messages are shorter than
    // that.
    EXPECT_FALSE(SingleInstance::forward(std::string(SingleInstance::maximumMessage, 'x')));
    EXPECT_TRUE(SingleInstance::forward("quick-action two"));
    ASSERT_TRUE(test::runLoopUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<std::string>{"quick-action two"});
}

TEST_F(ShellTest, LaunchStartsTheCloudSweep)
{
    test::TempDir container;
    auto cloud = std::make_shared<FakeCloudProvider>(container.path());
    // The fake provider is installed before launch(), so the sweep that launch starts uses it and
    // records its download requests.
    CloudProvider::setShared(cloud);
    const std::string away = Paths::join(container.path(), "Documents/away.m4a");
    FileOps::createDirectories(Paths::join(container.path(), "Documents"));
    test::writeFile(away, "");
    // Only a file marked not downloaded should be asked for, and the wait accepts exactly this one
    // path.
    cloud->setStatus(away, CloudProvider::DownloadStatus::NotDownloaded);

    launch();
    EXPECT_TRUE(test::runLoopUntil([&] { return cloud->startedDownloads() == std::vector<std::string>{away}; }));
}

TEST_F(ShellTest, EveryReturnToTheForegroundStartsTheCloudSweepAgain)
{
    test::TempDir container;
    auto cloud = std::make_shared<FakeCloudProvider>(container.path());
    CloudProvider::setShared(cloud);
    FileOps::createDirectories(Paths::join(container.path(), "Documents"));
    const auto askedFor = [&](const std::string &path) {
        const std::vector<std::string> started = cloud->startedDownloads();
        return std::find(started.begin(), started.end(), path) != started.end();
    };
    // Each sweep runs on a thread of its own, late on a busy machine: a file is written only
    // once every sweep started so far has ended, so only a later one can ask for it.
    const auto sweepsEnded = [] { return !CloudHelper::sharedInstance().isSweeping(); };
    const std::string before = Paths::join(container.path(), "Documents/before.m4a");
    test::writeFile(before, "");
    cloud->setStatus(before, CloudProvider::DownloadStatus::NotDownloaded);
    launch();
    // The launch sweep must have asked for this file and ended before the loop writes any new
    // files.
    ASSERT_TRUE(test::runLoopUntil([&] { return askedFor(before) && sweepsEnded(); }));
    for (const std::string name : {"first.m4a", "second.m4a"}) {
        const std::string away = Paths::join(container.path(), "Documents/" + name);
        // The file is written while no sweep runs, so only a sweep started afterwards can ask for
        // it.
        test::writeFile(away, "");
        cloud->setStatus(away, CloudProvider::DownloadStatus::NotDownloaded);
        minimize();
        test::runLoopFor(std::chrono::milliseconds(20));
        EXPECT_FALSE(askedFor(away)) << name << ": not in the background";
        EXPECT_TRUE(sweepsEnded()) << name << ": going to the background starts no sweep";
        restore();
        // Restoring brings the app back to the foreground, which must start a fresh sweep that
        // finds the new file.
        EXPECT_TRUE(test::runLoopUntil([&] { return askedFor(away) && sweepsEnded(); })) << name;
    }
}
