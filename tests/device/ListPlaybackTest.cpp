// The list of the launched app plays its recordings on the private PulseAudio server's null sink:
// WAV, MP3 and AMR, each through its own player. Every wait is for something the players, the
// list or the sound server report (positions, ends, audio delivered by the sink's monitor), never
// for time to pass. The desktop's side of the now-playing display is a real MPRIS client on the
// test's own session bus.
#include "engine/AmrWriter.h"
#include "engine/Player.h"
#include "files/PreviewPresenter.h"
#include "files/StepSeconds.h"
#include "platform/core/MainThread.h"
#include "tests/device/MonitorCapture.h"
#include "tests/fakes/FakeNowPlaying.h"
#include "tests/services/MprisClient.h"
#include "lock/Passcode.h"
#include "tests/shell/ShellFixture.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

constexpr double kLength = 2.0;
constexpr int kMonitorRate = 44100;

// A 440 Hz tone of the given seconds in the recording's format.
void makeTone(const std::string &name, double seconds = kLength)
{
    const std::string path = Paths::join(RecordManager::documentRoot(), name);
    if (Paths::extension(name) == "amr") {
        std::vector<int16_t> samples(size_t(seconds * 8000));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(8000 * std::sin(2 * std::numbers::pi * 440 * double(i) / 8000));
        AmrWriter writer;
        ASSERT_TRUE(writer.open(path) && writer.write(samples.data(), samples.size()) && writer.close());
    } else {
        ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=" + std::to_string(seconds),
                                    {"-ar", "44100", "-ac", "1"}, path));
    }
}

// The tone in a capture, from its first 10 ms piece that holds sound to its last, and in gaps
// the silent pieces between them (a device that ran dry for a moment), by their time from its
// start.
struct HeardTone {
    std::vector<int16_t> samples;
    std::string gaps;
};

HeardTone heardTone(const std::vector<int16_t> &capture)
{
    constexpr size_t piece = kMonitorRate / 100;
    const std::vector<bool> sounding = test::soundingPieces(capture, kMonitorRate);
    const auto first = size_t(std::find(sounding.begin(), sounding.end(), true) - sounding.begin());
    const auto end = size_t(sounding.rend() - std::find(sounding.rbegin(), sounding.rend(), true));
    HeardTone tone;
    for (size_t at = first; at < end; ++at)
        if (!sounding[at])
            tone.gaps += std::to_string((at - first) * 10) + " ms; ";
    if (first < end)
        tone.samples.assign(capture.begin() + long(first * piece), capture.begin() + long(end * piece));
    return tone;
}

class ListOnDeviceTest : public ShellTest {
protected:
    void launchWith(const std::vector<std::string> &names)
    {
        for (const auto &name : names)
            makeTone(name);
        StepSeconds::store(1);
        launch("phone667");
        root()->navViewWithIndex(1);
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
    }

    FileListTableViewController *list() const { return files()->current(); }
    Player *player() const { return list()->session().playback().currentPlayer(); }

    // Touches the recording's row, as a user does: its player is made, paused at the start.
    void select(const std::string &name)
    {
        for (int row = 0; row < list()->tableView()->numberOfRowsInSection(0); ++row) {
            const IndexPath path{0, row};
            if (list()->session().model().itemWithIndexPath(path)->filename() == name) {
                list()->tableView()->selectRow(path);
                list()->didSelectRowAtIndexPath(path);
                ASSERT_TRUE(player());
                return;
            }
        }
        FAIL() << name << " is not listed";
    }

    // Runs the loop until the list has handled everything posted to it so far.
    void settle()
    {
        bool done = false;
        MainThread::post(list(), [&] { done = true; });
        ASSERT_TRUE(test::runLoopUntil([&] { return done; }));
    }

    bool waitForEnd() { return test::runLoopUntil([&] { return list()->session().playback().paused(); }, std::chrono::seconds(20)); }
};

// Seconds reported by the last Seeked signal a gdbus monitor has seen.
double lastSeeked(test::MprisClient &monitor)
{
    static const QRegularExpression seeked("Seeked \\(int64 (\\d+),\\)");
    double seconds = -1;
    for (auto it = seeked.globalMatch(monitor.output()); it.hasNext();)
        seconds = it.next().captured(1).toLongLong() / 1e6;
    return seconds;
}

} // namespace

TEST_F(ListOnDeviceTest, EachFormatPlaysSkipsChangesRateLoopsAndEnds)
{
    FakeNowPlaying &nowPlaying = FakeNowPlaying::install();
    launchWith({"Tone.wav", "Tone.mp3", "Tone.amr"});
    for (const std::string name : {"Tone.wav", "Tone.mp3", "Tone.amr"}) {
        SCOPED_TRACE(name);
        list()->session().playback().setSpeed(1);
        select(name);
        // (An AMR player's length is its whole seconds and 0.6.)
        ASSERT_NEAR(player()->duration(), Paths::extension(name) == "amr" ? kLength + 0.6 : kLength, 0.03);
        EXPECT_TRUE(list()->session().playback().paused());
        EXPECT_EQ(nowPlaying.receiver(), static_cast<RemoteControlReceiver *>(&list()->session().playback()));

        // The position advances, and the slider and the time labels follow it.
        list()->session().playback().startPlay();
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->bar().playSlider()->value() >= 0.3; }));
        EXPECT_FALSE(list()->session().playback().paused());
        EXPECT_EQ(nowPlaying.playbackState(), NowPlayingState::Playing);

        // Skips by the step from where the paused player stands; past the end is the start. (The
        // positions are set while paused, on whole AMR frames, so no device report moves them.)
        list()->session().playback().pausePlay();
        const std::vector<std::pair<double, double>> skips{{0.5, 1.5}, {1.3, 0.3}, {1.75, 0}};
        for (const auto &[from, to] : skips) {
            SCOPED_TRACE(from);
            player()->setCurrentTime(from);
            if (to > from || to == 0)
                list()->session().playback().plusSec(list()->session().playback().stepSeconds());
            else
                list()->session().playback().minusSec(list()->session().playback().stepSeconds());
            ASSERT_FALSE(nowPlaying.seeks.empty());
            EXPECT_NEAR(nowPlaying.seeks.back(), to, 1e-6);
            EXPECT_FALSE(list()->session().playback().paused());
            list()->session().playback().pausePlay();
        }

        // At twice the speed the sink plays the tone in half its length, at its own pitch and
        // without a gap; at the end the list rewinds to the start and shows the play icon.
        list()->session().playback().pausePlay();
        list()->session().playback().setSpeed(2);
        test::MonitorCapture monitor(kMonitorRate);
        ASSERT_TRUE(monitor.waitForSamples(1));
        list()->session().playback().minusSec(10);
        EXPECT_FLOAT_EQ(player()->rate(), 2);
        ASSERT_TRUE(waitForEnd());
        ASSERT_TRUE(monitor.waitForSamples(monitor.samples().size() + kMonitorRate / 2));
        const HeardTone tone = heardTone(monitor.samples());
        EXPECT_EQ(tone.gaps, "");
        EXPECT_NEAR(double(tone.samples.size()) / kMonitorRate, kLength / 2, 0.1);
        EXPECT_NEAR(test::measuredFrequency(tone.samples, kMonitorRate, 1), 440, 5);
        EXPECT_EQ(player()->currentTime(), 0);
        EXPECT_EQ(files()->bar().playSlider()->value(), 0);
        EXPECT_FALSE(list()->session().currentItem()->isPlaying());
        EXPECT_EQ(nowPlaying.playbackState(), NowPlayingState::Paused);

        // With loop set the end starts it again from the start; without, it ends.
        list()->session().playback().setLoop(true);
        list()->session().playback().startPlay();
        const size_t rewinds = nowPlaying.seeks.size();
        ASSERT_TRUE(test::runLoopUntil([&] { return nowPlaying.seeks.size() > rewinds; }, std::chrono::seconds(20)));
        EXPECT_EQ(nowPlaying.seeks.back(), 0);
        EXPECT_FALSE(list()->session().playback().paused());
        list()->session().playback().setLoop(false);
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(player()->currentTime(), 0);
    }
}

// The finish of a player the list has replaced comes late, from another thread, as the AMR
// player's does: the new player (of the same class, so likely where the old one was) keeps
// playing where it is.
TEST_F(ListOnDeviceTest, ALateFinishOfTheReplacedPlayerLeavesTheNewOnePlaying)
{
    FakeNowPlaying &nowPlaying = FakeNowPlaying::install();
    launchWith({"Tone.wav", "Tone.mp3"});
    select("Tone.mp3");
    list()->session().playback().startPlay();
    Player *replaced = player();
    const std::shared_ptr<PlayerDelegate> replacedOwner = replaced->delegate().lock();
    ASSERT_TRUE(replacedOwner);

    select("Tone.wav");
    list()->session().playback().startPlay();
    ASSERT_TRUE(test::runLoopUntil([&] { return player()->currentTime() > 0.2; }));
    const size_t seeks = nowPlaying.seeks.size();
    std::thread([&] { replacedOwner->playerDidFinishPlaying(replaced, true); }).join();
    settle();
    EXPECT_FALSE(list()->session().playback().paused());
    EXPECT_EQ(nowPlaying.seeks.size(), seeks); // never rewound
    EXPECT_GT(player()->currentTime(), 0.2);
    EXPECT_EQ(nowPlaying.playbackState(), NowPlayingState::Playing);
}

// playerctl and gdbus on the session bus see the list's recording and drive the list; while the
// preview player is open it takes the commands, and the list has them back after it.
TEST_F(ListOnDeviceTest, MprisClientsSeeAndDriveTheListAndThePreviewInBetween)
{
    test::installMprisNowPlaying();
    launchWith({"Tone.wav"});
    select("Tone.wav");
    const RecordItem::Ptr item = list()->session().currentItem();
    EXPECT_EQ(test::playerctl({"metadata", "--format", "{{title}}|{{album}}|{{mpris:length}}"}),
              item->displayFilemame() + "|" + item->parent()->displayFilemame() + "|2000000");
    EXPECT_EQ(test::playerctl({"status"}), "Paused");

    test::MprisClient status({"playerctl", "--player=voicerec", "--follow", "status"});
    ASSERT_TRUE(status.waitFor("Paused\n"));
    test::playerctl({"play"});
    ASSERT_TRUE(status.waitFor("Paused\nPlaying\n"));
    EXPECT_FALSE(list()->session().playback().paused());
    test::playerctl({"pause"});
    ASSERT_TRUE(status.waitFor("Paused\nPlaying\nPaused\n"));
    EXPECT_TRUE(list()->session().playback().paused());
    // (Positions are set while paused, so no device report moves them in between.)
    player()->setCurrentTime(0.25);
    EXPECT_EQ(test::playerctl({"position"}), "0.250000");

    // Next skips forward by the step and plays; the jump is announced.
    auto announcements = test::monitor();
    const qsizetype seekedBeforeNext = announcements->output().count("Seeked");
    test::playerctl({"next"});
    ASSERT_TRUE(test::runLoopUntil([&] { return announcements->output().count("Seeked") > seekedBeforeNext; }));
    EXPECT_NEAR(lastSeeked(*announcements), 1.25, 1e-6);
    ASSERT_TRUE(status.waitFor("Paused\nPlaying\nPaused\nPlaying\n"));

    // The preview takes over; the list, paused under it, is not driven by the commands.
    list()->previewRowAtIndexPath(list()->tableView()->indexPathForSelectedRow());
    PeekSession *peek = files()->previewPresenter().playViewController()->session();
    ASSERT_TRUE(test::runLoopUntil([&] { return peek->isPlaying(); }));
    EXPECT_FALSE(player()->playing());
    EXPECT_FALSE(list()->session().playback().paused()) << "the preview plays";
    test::playerctl({"pause"});
    EXPECT_FALSE(peek->isPlaying());
    EXPECT_FALSE(player()->playing());

    // The preview goes: the list receives again and shows its recording, paused.
    files()->previewPresenter().releasePreview();
    EXPECT_EQ(NowPlaying::shared().receiver(), static_cast<RemoteControlReceiver *>(&list()->session().playback()));
    EXPECT_EQ(test::playerctl({"status"}), "Paused");
    player()->setCurrentTime(1.5);
    const qsizetype jumps = announcements->output().count("Seeked");
    test::playerctl({"previous"});
    EXPECT_FALSE(list()->session().playback().paused());
    ASSERT_TRUE(test::runLoopUntil([&] { return announcements->output().count("Seeked") > jumps; }));
    EXPECT_NEAR(lastSeeked(*announcements), 0.5, 1e-6);
}

// While the lock screen is up the desktop's players see no recording's name; unlocked, they do.
TEST_F(ListOnDeviceTest, WhileLockedMprisClientsSeeNoName)
{
    NowPlaying::setShared(nullptr);
    NowPlaying::setShared(std::make_unique<MprisNowPlaying>());
    launchWith({"Tone.wav"});
    select("Tone.wav");
    const QStringList names{"metadata", "--format", "{{title}}|{{album}}|{{mpris:length}}"};
    const std::string shown = "Tone|" + list()->session().currentItem()->parent()->displayFilemame() + "|2000000";
    ASSERT_EQ(test::playerctl(names), shown);
    ASSERT_TRUE(Passcode::store("1"));
    root()->didEnterBackground();
    ASSERT_TRUE(root()->isLocked());
    EXPECT_EQ(test::playerctl(names), "||2000000");
    root()->login();
    EXPECT_EQ(test::playerctl(names), shown);
}

// A keyboard's play key and a headset's button send the toggle, a sound panel may send stop: the
// toggle plays or pauses by what the list or the preview player does, and stop pauses where it
// is. (The recording lasts long enough that no end of play comes between the commands.)
TEST_F(ListOnDeviceTest, ThePlayKeyTogglesAndStopPausesTheListAndThePreview)
{
    struct Press {
        QString command;
        bool playing;
    };
    test::installMprisNowPlaying();
    makeTone("Long.wav", 60);
    launchWith({});
    select("Long.wav");
    const std::vector<Press> onTheList{{"play-pause", true}, {"play-pause", false}, {"play-pause", true},
                                       {"stop", false},      {"stop", false},       {"play-pause", true}};
    for (const auto &[command, playing] : onTheList) {
        test::playerctl({command});
        EXPECT_EQ(!list()->session().playback().paused(), playing) << command.toStdString();
        EXPECT_EQ(test::playerctl({"status"}), playing ? "Playing" : "Paused") << command.toStdString();
    }
    // Stopped by a client, the recording stays where it was.
    test::playerctl({"stop"});
    ASSERT_TRUE(player());
    EXPECT_GT(player()->currentTime(), 0);
    EXPECT_GT(std::stod(test::playerctl({"position"})), 0);

    // The preview player takes the keys while it is open; the list's own player stays paused
    // under it.
    list()->previewRowAtIndexPath(list()->tableView()->indexPathForSelectedRow());
    PeekSession *peek = files()->previewPresenter().playViewController()->session();
    ASSERT_TRUE(test::runLoopUntil([&] { return peek->isPlaying(); }));
    const std::vector<Press> onThePreview{{"play-pause", false}, {"play-pause", true}, {"stop", false}, {"play-pause", true}};
    for (const auto &[command, playing] : onThePreview) {
        test::playerctl({command});
        EXPECT_EQ(peek->isPlaying(), playing) << command.toStdString();
        EXPECT_EQ(test::playerctl({"status"}), playing ? "Playing" : "Paused") << command.toStdString();
        EXPECT_FALSE(player()->playing());
    }

    // The preview goes: the key plays the list again.
    files()->previewPresenter().releasePreview();
    test::playerctl({"play-pause"});
    EXPECT_FALSE(list()->session().playback().paused());
}
