// The MPRIS player on a session bus of the test's own (the executable runs under
// dbus-run-session), driven and read by real D-Bus clients: playerctl and gdbus.
#include "platform/core/Paths.h"
#include "platform/services/MprisNowPlaying.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

class RecordingReceiver : public RemoteControlReceiver {
public:
    void remoteControlReceivedWithEvent(RemoteControlEvent event) override { events.push_back(event); }
    double remoteControlPosition() const override { return position; }

    std::vector<RemoteControlEvent> events;
    double position = 0;
};

// A client process that runs while this process keeps answering on the bus.
class Client {
public:
    explicit Client(const QStringList &argv)
    {
        process_.setProgram(argv.front());
        process_.setArguments(argv.mid(1));
        process_.start();
    }
    ~Client()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Waits for the client to end and answers its output.
    QString finish()
    {
        test::runLoopUntil([&] { return process_.state() == QProcess::NotRunning; });
        EXPECT_EQ(process_.exitCode(), 0) << process_.readAllStandardError().toStdString();
        return output();
    }
    // Waits until the output so far contains the text.
    bool waitFor(const QString &text)
    {
        return test::runLoopUntil([&] { return output().contains(text); });
    }
    QString output()
    {
        output_ += QString::fromUtf8(process_.readAllStandardOutput());
        return output_;
    }

private:
    QProcess process_;
    QString output_;
};

QString run(const QStringList &argv)
{
    return Client(argv).finish().trimmed();
}

std::string playerctl(const QStringList &arguments)
{
    return run(QStringList{"playerctl", "--player=voicerec"} + arguments).toStdString();
}

QString getProperty(const QString &name)
{
    return run({"gdbus", "call", "--session", "--dest", MprisNowPlaying::serviceName, "--object-path",
                MprisNowPlaying::objectPath, "--method", "org.freedesktop.DBus.Properties.Get",
                "org.mpris.MediaPlayer2.Player", name});
}

// Watches the player's signals; ready once gdbus has subscribed and found the player.
std::unique_ptr<Client> monitor()
{
    auto client = std::make_unique<Client>(QStringList{"gdbus", "monitor", "--session", "--dest",
                                                       MprisNowPlaying::serviceName});
    EXPECT_TRUE(client->waitFor("is owned by"));
    return client;
}

class MprisTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The previous player gives up the bus name before the new one takes it.
        NowPlaying::setShared(nullptr);
        NowPlaying::setShared(std::make_unique<MprisNowPlaying>());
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

TEST_F(MprisTest, commandsReachTheReceiverAsRemoteEvents)
{
    const std::vector<std::pair<QString, RemoteControlEvent>> cases{
        {"play", RemoteControlEvent::Play},
        {"pause", RemoteControlEvent::Pause},
        {"play-pause", RemoteControlEvent::TogglePlayPause},
        {"stop", RemoteControlEvent::Stop},
        {"next", RemoteControlEvent::NextTrack},
        {"previous", RemoteControlEvent::PreviousTrack},
    };
    for (const auto &[command, event] : cases) {
        receiver.events.clear();
        playerctl({command});
        EXPECT_EQ(receiver.events, std::vector<RemoteControlEvent>{event}) << command.toStdString();
    }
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

} // namespace
