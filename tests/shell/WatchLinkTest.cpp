// The watch link in the launched app, with the watch played by the fake session: the commands
// on both pages with their replies, and recordings arriving from the watch.
#include "lock/Passcode.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsKeys.h"
#include "store/RecordManager.h"
#include "tests/fakes/FakeWatchSession.h"
#include "tests/shell/ShellFixture.h"

#include <QJsonDocument>
#include <optional>
#include <random>

namespace {

// Each test gets a freshly installed fake watch session before the app launches, so the launch's
// activation and every later message reach it; the shared session is cleared afterwards so no
// later test finds this one.
class WatchLinkTest : public ShellTest {
protected:
    void SetUp() override { watch = &FakeWatchSession::install(); }
    void TearDown() override { WatchSession::setShared(nullptr); }

    // Sends a message the way the watch would and expects an answer. A missing reply fails the
    // test but still yields an empty object, so the comparison that follows runs and reports too.
    QJsonObject send(const QJsonObject &message)
    {
        const auto reply = watch->sendMessage(message);
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(QJsonObject{});
    }

    FakeWatchSession *watch = nullptr;
};

// Compact JSON text, so a mismatch prints both messages whole; QJsonObject keeps its keys sorted,
// so the order of keys in a literal does not affect the text.
std::string text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

TEST_F(WatchLinkTest, theLaunchActivatesTheSession)
{
    launch();
    EXPECT_TRUE(watch->activated);
}

// The cases run in order against one launched app and build on each other: the first runs before
// anything is loaded, "start" loads the list, and "toplay" moves to the files page, which the rest
// of the cases then answer from.
TEST_F(WatchLinkTest, commandsAreCarriedOutOnThePageInFrontAndAnswered)
{
    struct Case {
        const char *what;
        QJsonObject message;
        QJsonObject reply;
    };
    // The record page's full state, sent back by "start" and "info" while nothing records.
    const QJsonObject recordState{{"current", "record"}, {"recording", false}, {"paused", true}, {"time", 0},
                                  {"success", true}};
    // The files page's state after "adjust" set 0.25; "name" stays empty because the list has no
    // recordings to select.
    const QJsonObject playState{{"current", "play"}, {"recording", false}, {"paused", true}, {"duration", 0},
                                {"time", 0}, {"volume", 0.25}, {"step", 5}, {"name", ""}, {"success", true}};
    const std::vector<Case> cases{
        {"before the first load", {{"action", "info"}}, {{"current", "record"}, {"success", false}}},
        {"start loads the list", {{"action", "start"}}, recordState},
        {"info on the record page", {{"action", "info"}}, recordState},
        {"no action", {}, {{"current", "record"}, {"success", true}}},
        {"an action that is no string", {{"action", 5}}, {{"current", "record"}, {"success", true}}},
        {"an unknown action", {{"action", "launch"}}, {{"current", "record"}, {"success", true}}},
        {"previous on the record page", {{"action", "previous"}}, {{"current", "record"}, {"success", true}}},
        {"adjust on the record page", {{"action", "adjust"}, {"volume", 0.9}}, {{"current", "record"}, {"success", true}}},
        {"toplay", {{"action", "toplay"}}, {{"current", "record"}, {"success", true}}},
        {"previous on the files page", {{"action", "previous"}}, {{"current", "play"}, {"success", false}}},
        {"next on the files page", {{"action", "next"}}, {{"current", "play"}, {"success", false}}},
        {"play", {{"action", "play"}}, {{"current", "play"}, {"success", true}}},
        {"pause", {{"action", "pause"}}, {{"current", "play"}, {"success", true}}},
        {"plus", {{"action", "plus"}}, {{"current", "play"}, {"success", true}}},
        {"record on the files page", {{"action", "record"}}, {{"current", "play"}, {"success", false}}},
        {"stop on the files page", {{"action", "stop"}}, {{"current", "play"}, {"success", true}}},
        {"adjust", {{"action", "adjust"}, {"volume", 0.25}}, {{"current", "play"}, {"success", true}}},
        {"adjust without a number", {{"action", "adjust"}, {"volume", "loud"}}, {{"current", "play"}, {"success", true}}},
        {"adjust without a volume", {{"action", "adjust"}}, {{"current", "play"}, {"success", true}}},
        {"info on the files page", {{"action", "info"}}, playState},
    };
    // The volume starts at 0.5, so the 0.25 in the last reply can only come from the "adjust"
    // cases.
    launch();
    SystemVolume::shared().setVolume(0.5f);
    for (const Case &c : cases) {
        EXPECT_EQ(text(send(c.message)), text(c.reply)) << c.what;
        // The page change after "toplay" is asynchronous; without this wait the cases that follow
        // could still be answered by the record page.
        if (std::string(c.what) == "toplay") {
            ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; })) << "the page change";
        }
        // "start" is answered at once, while the list keeps loading behind the reply.
        if (std::string(c.what) == "start loads the list") {
            EXPECT_TRUE(files()->isLoading());
        }
    }
    // No command in the cases ever left a recording or playback running.
    EXPECT_FALSE(record()->isRecording());
    EXPECT_FALSE(files()->isPlaying()) << "the list has nothing to play";
}

// "adjust" clamps its number to 0...1; the record page leaves the volume alone.
TEST_F(WatchLinkTest, adjustClampsTheVolume)
{
    launch();
    send({{"action", "start"}});
    send({{"action", "toplay"}});
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
    // Each pair is a sent number and the volume it must leave: 7 gives 1.0, -3 gives 0.0, and 0.4
    // passes through unchanged.
    for (const auto &[volume, expected] : std::vector<std::pair<double, float>>{{7, 1.0f}, {-3, 0.0f}, {0.4, 0.4f}}) {
        // Only the list page adjusts: the reply names the page that was in front.
        EXPECT_EQ(send({{"action", "adjust"}, {"volume", volume}}).value("current").toString(), "play") << volume;
        // The comparison allows a few units of float rounding, since 0.4 is not exact in float.
        EXPECT_FLOAT_EQ(SystemVolume::shared().volume().value(), expected) << volume;
    }
}

// While the lock screen is up the watch may not show or play a recording: those commands
// answer failure and change nothing, and the state names no recording.
TEST_F(WatchLinkTest, whileLockedTheListsCommandsAreRefusedAndNoNameIsTold)
{
    // Recordings exist and a passcode is stored before the launch, so the app comes up locked with
    // something to show.
    addRecordings();
    ASSERT_TRUE(Passcode::store("1234"));
    launch();
    ASSERT_TRUE(root()->isLocked());
    // Before the first load the page change is refused whether or not the app is locked.
    EXPECT_EQ(send({{"action", "toplay"}}).value("success"), false) << "before the first load";
    ASSERT_EQ(send({{"action", "start"}}).value("success"), true);
    // The load must have finished (no progress display) before the next "toplay", or that refusal
    // could come from the missing list instead of from the lock.
    ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
    EXPECT_EQ(text(send({{"action", "toplay"}})), text({{"current", "record"}, {"success", false}}));
    // A short wait gives any page change time to happen before the check.
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(root()->currentIndex(), 0) << "no page change";

    // The list behind the lock, with a recording selected.
    root()->navViewWithIndex(1);
    // The page change is asynchronous, and the list must have finished loading before a row can be
    // selected.
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1 && !files()->current()->hud(); }));
    ASSERT_TRUE(files()->selectFirst());
    // A snapshot of levels, selected row and playback; no refused command may change it.
    const std::string before = listState();
    struct Case {
        const char *action;
        bool success;
    };
    // Only "pause" and "adjust" succeed while locked; every case carries a volume so "adjust" has
    // a number.
    for (const Case &c : std::vector<Case>{{"play", false}, {"plus", false}, {"minus", false}, {"previous", false},
                                           {"next", false}, {"back", false}, {"toplay", false}, {"pause", true},
                                           {"adjust", true}}) {
        EXPECT_EQ(text(send({{"action", c.action}, {"volume", 0.5}})),
                  text({{"current", "play"}, {"success", c.success}}))
            << c.action;
        // Time for any effect of the command to show before the page and list state are compared.
        test::runLoopFor(std::chrono::milliseconds(20));
        EXPECT_EQ(root()->currentIndex(), 1) << c.action;
        EXPECT_EQ(listState(), before) << c.action;
    }
    const QJsonObject info = send({{"action", "info"}});
    // While locked the state still succeeds but gives no recording's name.
    EXPECT_EQ(info.value("name").toString(), "");
    EXPECT_EQ(info.value("success"), true);

    // After login the same "info" names the selected recording.
    root()->login();
    EXPECT_NE(send({{"action", "info"}}).value("name").toString(), "") << "unlocked, the name is told";
}

TEST_F(WatchLinkTest, theLandscapeLayoutAnswersEveryMessageWithFailure)
{
    // Without the orientation setting the "pad" profile launches in landscape, where every message
    // is answered with only a failure and no page name.
    UserDefaults::shared().removeObjectForKey(SettingsKeys::SupportOrientation);
    launch("pad");
    ASSERT_FALSE(root()->isPortrait());
    EXPECT_EQ(text(send({{"action", "start"}})), text({{"success", false}}));
}

TEST_F(WatchLinkTest, recordingsFromTheWatchAreStoredAsNewUnreadOnesWithoutReplacing)
{
    // Two different tones go out under the same name; the second must not replace the first.
    launch();
    test::TempDir arrivals;
    std::vector<std::optional<std::string>> sent;
    for (const char *tone : {"sine=frequency=440:duration=1", "sine=frequency=880:duration=1"}) {
        ASSERT_TRUE(test::makeMedia(tone, {"-c:a", "aac"}, arrivals.file("incoming.m4a")));
        // The bytes as sent, to compare with what lands in Documents.
        sent.push_back(FileOps::readFile(arrivals.file("incoming.m4a")));
        // An empty refusal string means the file was accepted.
        EXPECT_EQ(watch->sendFile(arrivals.file("incoming.m4a"), "memo.m4a"), "");
    }
    const std::string documents = RecordManager::documentRoot();
    // The first keeps its name, the second takes the next free one, "memo~1.m4a".
    EXPECT_EQ(FileOps::readFile(Paths::join(documents, "memo.m4a")), sent[0]);
    EXPECT_EQ(FileOps::readFile(Paths::join(documents, "memo~1.m4a")), sent[1]);
    // The store and the list hear of each on the main thread: the list shows both.
    ASSERT_TRUE(test::runLoopUntil([&] {
        // Both arrivals are listed only once the list has loaded and shows two rows.
        return files()->current()->session().isLoading() && !files()->current()->hud() &&
               files()->current()->tableView()->numberOfRowsInSection(0) == 2;
    }));
    const auto marks = RecordManager::shared().readDict();
    for (const char *name : {"memo.m4a", "memo~1.m4a"}) {
        // A mark's key ends with the recording's name; a mark present means unread.
        const bool unread = std::any_of(marks.begin(), marks.end(),
                                        [&](const auto &mark) { return mark.first.ends_with(std::string(" ") + name); });
        EXPECT_TRUE(unread) << name;
    }
}

// A recording arriving from the watch stops what the list plays, then the list shows it.
TEST_F(WatchLinkTest, aRecordingFromTheWatchStopsPlayback)
{
    // Recordings to play and an installed null sink, both before the launch, so the list can play
    // them.
    addRecordings();
    const auto sink = NullSink::install();
    launch();
    root()->navViewWithIndex(1);
    ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
    root()->fileListPage().play();
    ASSERT_TRUE(files()->isPlaying());
    test::TempDir arrivals;
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {"-ar", "8000", "-ac", "1"}, arrivals.file("incoming.wav")));
    watch->sendFile(arrivals.file("incoming.wav"), "from watch.wav");
    // The arrival stops playback from the main loop, so the test waits for it.
    ASSERT_TRUE(test::runLoopUntil([&] { return !files()->isPlaying(); }));
    ASSERT_TRUE(test::runLoopUntil([&] {
        // Five rows: the three recordings, the folder and the arrived "from watch.wav".
        return !files()->current()->hud() && files()->current()->tableView()->numberOfRowsInSection(0) == 5;
    }));
    EXPECT_FALSE(files()->isPlaying());
}

// Anything else would be listed as an unread recording that cannot play: a name that is not a
// recording's, and a file of a recording's name that holds no audio.
TEST_F(WatchLinkTest, filesFromTheWatchThatAreNotRecordingsAreRefusedAndNothingIsStored)
{
    // The refusal reply is compared for each case, and nothing is left behind in Documents.
    launch();
    test::TempDir arrivals;
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1", {"-c:a", "libmp3lame"}, arrivals.file("tone.mp3")));
    const std::string mp3 = FileOps::readFile(arrivals.file("tone.mp3")).value_or("");
    // A zero-length duration gives an m4a container that holds no audio.
    ASSERT_TRUE(test::makeMedia("anullsrc=duration=1", {"-c:a", "aac", "-t", "0"}, arrivals.file("empty.m4a")));
    // A fixed seed gives the same noise on every run, so a failure repeats.
    std::mt19937 random(7);
    std::string noise(50000, '\0');
    for (char &byte : noise)
        byte = char(random());
    const struct {
        const char *name;
        std::string content;
        bool kept;
    } cases[] = {{"notes.txt", mp3, false},     {"memo", mp3, false},
                 {"memo.m4a.txt", mp3, false},  {".m4a", mp3, false},
                 {"notes.m4a", "notes\n", false}, {"noise.wav", noise, false},
                 {"empty.m4a", FileOps::readFile(arrivals.file("empty.m4a")).value_or(""), false},
                 {"MEMO.MP3", mp3, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One incoming path is reused; each case overwrites it before sending.
        test::writeFile(arrivals.file("incoming"), c.content);
        const std::string refusal = watch->sendFile(arrivals.file("incoming"), c.name);
        EXPECT_EQ(refusal, c.kept ? "" : "not a recording");
        EXPECT_EQ(FileOps::exists(Paths::join(RecordManager::documentRoot(), c.name)), c.kept);
    }
    // Only the accepted file is left in Documents.
    EXPECT_EQ(FileOps::listDirectory(RecordManager::documentRoot()), std::vector<std::string>{"MEMO.MP3"});
    ASSERT_TRUE(test::runLoopUntil([&] {
        return files()->current()->session().isLoading() && !files()->current()->hud() &&
               files()->current()->tableView()->numberOfRowsInSection(0) == 1;
    }));
    const auto marks = RecordManager::shared().readDict();
    // Refused files left no mark behind.
    EXPECT_EQ(marks.size(), 1u) << "only the recording is marked unread";
}

// A finished transfer reaches the list through its hook: an empty error reports the file as sent,
// any other text as not sent.
TEST_F(WatchLinkTest, theEndOfATransferEndsTheListsSendingState)
{
    launch();
    std::vector<bool> sent;
    files()->hooks().fileTransferFinished = [&](FileListViewController &, bool wasSent) { sent.push_back(wasSent); };
    for (const char *error : {"", "connection closed"}) {
        const size_t before = sent.size();
        // The path is never read here, so it need not exist.
        watch->finishTransfer("/somewhere/memo.m4a", error);
        // The hook runs on the main loop; waiting for one more entry keeps the two results in
        // order.
        ASSERT_TRUE(test::runLoopUntil([&] { return sent.size() == before + 1; })) << error;
    }
    EXPECT_EQ(sent, (std::vector<bool>{true, false}));
}

} // namespace
