// The MPRIS player on a session bus of the test's own (the executable runs under
// dbus-run-session), driven and read by real D-Bus clients: playerctl and gdbus.
#include "platform/core/Paths.h"
#include "platform/services/NowPlaying.h"
#include "tests/services/MprisClient.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using test::getProperty;
using test::monitor;
using test::playerctl;
using Client = test::MprisClient;

class RecordingReceiver : public RemoteControlReceiver {
public:
    void remoteControlReceivedWithEvent(RemoteControlEvent event) override { events.push_back(event); }
    bool remoteControlIsPlaying() const override { return playing; }
    double remoteControlPosition() const override { return position; }
    void remoteControlReceivingDidResume() override { ++resumed; }

    std::vector<RemoteControlEvent> events;
    bool playing = false;
    double position = 0;
    int resumed = 0;
};

class MprisTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::installMprisNowPlaying();
        NowPlaying::shared().beginReceiving(&receiver);
    }
    void TearDown() override { NowPlaying::setShared(nullptr); }

    static NowPlayingInfo memo()
    {
        return {"memo 1", "Documents", {"Voice Recorder", "second"}, 3.5, 1.0, Paths::resource("Empty.png")};
    }

    RecordingReceiver receiver;
};

TEST_F(MprisTest, metadataReachesClientsWithItsTypes)
{
    EXPECT_EQ(playerctl({"metadata", "--format", "{{mpris:trackid}}"}), "'/org/mpris/MediaPlayer2/TrackList/NoTrack'");
    NowPlaying::shared().setNowPlayingInfo(memo());

    EXPECT_EQ(playerctl({"metadata", "--format", "{{title}}|{{album}}|{{artist}}|{{mpris:length}}|{{mpris:artUrl}}"}),
              "memo 1|Documents|Voice Recorder, second|3500000|file://" + Paths::resource("Empty.png"));
    const QString metadata = getProperty("Metadata");
    EXPECT_TRUE(metadata.contains("'mpris:length': <int64 3500000>")) << metadata.toStdString();
    EXPECT_TRUE(metadata.contains("'xesam:artist': <['Voice Recorder', 'second']>")) << metadata.toStdString();
    EXPECT_TRUE(metadata.contains("'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/voicerec/track/"))
        << metadata.toStdString();
}

TEST_F(MprisTest, positionIsTheReceiversReadOnDemand)
{
    NowPlaying::shared().setNowPlayingInfo(memo());
    receiver.position = 2.25;
    EXPECT_EQ(getProperty("Position"), "(<int64 2250000>,)");
    receiver.position = 0.5;
    EXPECT_EQ(getProperty("Position"), "(<int64 500000>,)");
}

TEST_F(MprisTest, playbackStatusChangesAreAnnounced)
{
    Client follower({"playerctl", "--player=voicerec", "--follow", "status"});
    ASSERT_TRUE(follower.waitFor("Stopped\n"));
    NowPlaying::shared().setPlaybackState(NowPlayingState::Playing);
    ASSERT_TRUE(follower.waitFor("Stopped\nPlaying\n"));
    NowPlaying::shared().setPlaybackState(NowPlayingState::Paused);
    ASSERT_TRUE(follower.waitFor("Stopped\nPlaying\nPaused\n"));
    NowPlaying::shared().setPlaybackState(NowPlayingState::Stopped);
    ASSERT_TRUE(follower.waitFor("Stopped\nPlaying\nPaused\nStopped\n"));
}

// The elapsed time changes a hundred times a second while playing: it is never announced.
TEST_F(MprisTest, onlyRealMetadataChangesAreAnnounced)
{
    auto watcher = monitor();
    NowPlayingInfo info = memo();
    NowPlaying::shared().setNowPlayingInfo(info);
    for (int tick = 0; tick < 50; ++tick) {
        info.elapsed += 0.01;
        NowPlaying::shared().setNowPlayingInfo(info);
    }
    NowPlaying::shared().seeked(7.5);
    ASSERT_TRUE(watcher->waitFor("Seeked (int64 7500000,)"));
    EXPECT_EQ(watcher->output().count("'Metadata'"), 1) << watcher->output().toStdString();
}

// The play key of a keyboard or headset sends the toggle: it plays or pauses by what the
// receiver does. Stop pauses, so the recording stays where it was.
TEST_F(MprisTest, commandsReachTheReceiverAsRemoteEvents)
{
    struct Case {
        QString command;
        bool playing;
        RemoteControlEvent event;
    };
    const Case cases[] = {
        {"play", false, RemoteControlEvent::Play},
        {"pause", true, RemoteControlEvent::Pause},
        {"play-pause", false, RemoteControlEvent::Play},
        {"play-pause", true, RemoteControlEvent::Pause},
        {"stop", true, RemoteControlEvent::Pause},
        {"stop", false, RemoteControlEvent::Pause},
        {"next", true, RemoteControlEvent::NextTrack},
        {"previous", false, RemoteControlEvent::PreviousTrack},
    };
    for (const auto &c : cases) {
        receiver.events.clear();
        receiver.playing = c.playing;
        playerctl({c.command});
        EXPECT_EQ(receiver.events, std::vector<RemoteControlEvent>{c.event})
            << c.command.toStdString() << (c.playing ? " while playing" : " while paused");
    }
}

// Clients offer play and pause (the toggle included) only when the player says it can.
TEST_F(MprisTest, thePlayerSaysItCanPlayPauseAndSkipButNotSeek)
{
    for (const char *property : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanControl"})
        EXPECT_EQ(getProperty(property), "(<true>,)") << property;
    EXPECT_EQ(getProperty("CanSeek"), "(<false>,)");
}

TEST_F(MprisTest, onlyTheCurrentReceiverGetsCommands)
{
    auto preview = std::make_unique<RecordingReceiver>();
    NowPlaying::shared().beginReceiving(preview.get());
    playerctl({"next"});
    NowPlaying::shared().endReceiving(&receiver); // not the current one: changes nothing
    playerctl({"play"});
    EXPECT_TRUE(receiver.events.empty());
    EXPECT_EQ(preview->events, (std::vector{RemoteControlEvent::NextTrack, RemoteControlEvent::Play}));

    preview.reset(); // a receiver that goes stops receiving
    EXPECT_EQ(NowPlaying::shared().receiver(), nullptr);
    playerctl({"play"});
    EXPECT_TRUE(receiver.events.empty());
}

// The preview player takes the commands over from the list and gives them back when it goes.
TEST_F(MprisTest, theReceiverUnderAnotherReceivesAgainWhenThatOneGoes)
{
    auto preview = std::make_unique<RecordingReceiver>();
    NowPlaying::shared().beginReceiving(preview.get());
    playerctl({"next"});
    preview.reset();
    EXPECT_EQ(NowPlaying::shared().receiver(), &receiver);
    EXPECT_EQ(receiver.resumed, 1);
    playerctl({"previous"});
    EXPECT_EQ(receiver.events, std::vector{RemoteControlEvent::PreviousTrack});
}

} // namespace
