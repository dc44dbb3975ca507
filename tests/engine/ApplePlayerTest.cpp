/*
 * Tests ApplePlayer against a NullSink that the test advances by hand and that keeps what it
 * heard, so positions and heard lengths come out exact. Each test builds a media file with
 * test::makeMedia and opens it through Player::withPath. Delegate calls go into
 * test::PlayerEvents, whose strings and main-thread flags the tests compare. Covered are the
 * measured length, idle and repeated controls, pause then stop, the single end report, rate,
 * audio-session interruptions, an unreadable file, a delegate without handlers, and a lost sound
 * server.
 */
#include "engine/ApplePlayer.h"
#include "platform/audio/AudioSession.h"
#include "platform/media/ExactDuration.h"
#include "tests/engine/PlayerEvents.h"

#include <gtest/gtest.h>

namespace {

class ApplePlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Installed in SetUp, before any player is made, so the tests drive playback time through
        // sink_.
        sink_ = NullSink::install();
        events_ = std::make_shared<test::PlayerEvents>();
    }

    std::shared_ptr<ApplePlayer> make(const std::string &name, const std::string &source, const std::vector<std::string> &options)
    {
        path_ = dir_.file(name);
        // path_ is set before the media is made so tests can compare audioPath with it; null comes
        // back when the media cannot be made, which the tests catch with ASSERT_TRUE.
        if (!test::makeMedia(source, options, path_))
            return nullptr;
        auto player = Player::withPath<ApplePlayer>(path_);
        player->setDelegate(events_);
        return player;
    }

    // Two seconds of a 440 Hz tone at 8000 Hz.
    std::shared_ptr<ApplePlayer> makeTone()
    {
        // 2 s at 8000 Hz is 16000 samples, the heard length the end tests expect.
        return make("tone.wav", "sine=frequency=440:duration=2", {"-ar", "8000", "-ac", "1"});
    }

    test::TempDir dir_;
    std::string path_;
    std::shared_ptr<NullSink> sink_;
    std::shared_ptr<test::PlayerEvents> events_;
};

} // namespace

TEST_F(ApplePlayerTest, OpensAtTheStartWithTheMeasuredLength)
{
    // -write_xing 0 leaves out the MP3's Xing header. The length must still equal
    // ExactDuration::of and lie within 0.06 s of 3 s.
    auto player = make("tone.mp3", "sine=frequency=440:duration=3", {"-ar", "44100", "-ac", "1", "-c:a", "libmp3lame", "-write_xing", "0"});
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->soundPlay());
    EXPECT_EQ(player->audioPath(), path_);
    EXPECT_DOUBLE_EQ(player->duration(), ExactDuration::of(path_));
    EXPECT_NEAR(player->duration(), 3.0, 0.06);
    EXPECT_DOUBLE_EQ(ApplePlayer::realDurationWithAudioPlay(*player->soundPlay()), player->duration());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    EXPECT_FALSE(player->playing());
    EXPECT_FLOAT_EQ(player->rate(), 1.0f);
}

TEST_F(ApplePlayerTest, PlayTwicePlaysOnceAndIdleControlsDoNothing)
{
    auto player = makeTone();
    ASSERT_TRUE(player);
    // pause and stop before any play must leave the player idle.
    player->pause();
    player->stop();
    EXPECT_FALSE(player->playing());
    player->play();
    sink_->advance(0.5);
    // A second play while playing does not restart: 0.5 + 0.25 gives 0.75, not 0.25.
    player->play();
    sink_->advance(0.25);
    EXPECT_TRUE(player->playing());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.75);
}

TEST_F(ApplePlayerTest, StopAfterPauseLeavesThePlayerPaused)
{
    auto player = makeTone();
    ASSERT_TRUE(player);
    player->play();
    sink_->advance(0.5);
    player->pause();
    // stop after pause keeps the position, so play resumes from 0.5 and reaches 0.75.
    player->stop();
    EXPECT_FALSE(player->playing());
    EXPECT_FALSE(player->soundPlay()->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);
    player->play();
    sink_->advance(0.25);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.75);
}

TEST_F(ApplePlayerTest, TheEndIsReportedOnceAndPlayingStaysYes)
{
    auto player = makeTone();
    ASSERT_TRUE(player);
    player->play();
    ASSERT_TRUE(test::playUntil(*sink_, [&] { return events_->count() > 0; }, 3.0));
    // Runs 50 ms more so that a second finished report would be caught.
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(events_->list(), std::vector<std::string>{"finished YES"});
    EXPECT_EQ(events_->onMainThread, std::vector<bool>{true});
    // All 16000 samples of the 2 s tone reached the sink, and playing() stays true after the end
    // until stop.
    EXPECT_EQ(sink_->heard().size(), 16000u);
    EXPECT_TRUE(player->playing());
    player->stop();
    EXPECT_FALSE(player->playing());
}

TEST_F(ApplePlayerTest, RateChangesTheSpeedAndKeepsThePitch)
{
    auto player = makeTone();
    ASSERT_TRUE(player);
    player->setRate(2.0f);
    EXPECT_FLOAT_EQ(player->rate(), 2.0f);
    player->play();
    sink_->advance(0.5);
    // At rate 2, 0.5 s of sink time covers about 1 s of the file, while the measured frequency
    // stays near 440 Hz.
    EXPECT_NEAR(player->currentTime(), 1.0, 0.05);
    EXPECT_NEAR(test::measuredFrequency(sink_->heard(), 8000, 1), 440.0, 4.0);
}

TEST_F(ApplePlayerTest, InterruptionsReachTheDelegateWithTheResumeOption)
{
    auto player = makeTone();
    ASSERT_TRUE(player);
    player->play();
    // Each begin and end reaches the delegate as its own event, the end carrying the resume flag
    // printed as 1 or 0.
    AudioSession::shared().interrupt(AudioSession::Interruption::Began);
    AudioSession::shared().interrupt(AudioSession::Interruption::Ended, true);
    test::runLoopUntil([&] { return events_->count() == 2; });
    EXPECT_TRUE(player->playing()); // the player does not pause itself
    player->pause();
    player->play();
    AudioSession::shared().interrupt(AudioSession::Interruption::Began);
    AudioSession::shared().interrupt(AudioSession::Interruption::Ended, false);
    test::runLoopUntil([&] { return events_->count() == 4; });
    EXPECT_EQ(events_->list(), (std::vector<std::string>{"begin", "end 1", "begin", "end 0"}));
}

TEST_F(ApplePlayerTest, AFileThatCannotBeOpenedPlaysNothingAndReportsNothing)
{
    // 5000 bytes of one repeated value, which no decoder opens.
    test::writeFile(dir_.file("broken.m4a"), std::string(5000, '\x55'));
    auto player = Player::withPath<ApplePlayer>(dir_.file("broken.m4a"));
    player->setDelegate(events_);
    EXPECT_FALSE(player->soundPlay());
    EXPECT_DOUBLE_EQ(player->duration(), 0.0);
    EXPECT_FLOAT_EQ(player->rate(), 1.0f);
    player->setRate(2.0f);
    // setRate has no effect while there is no sound play.
    EXPECT_FLOAT_EQ(player->rate(), 1.0f);
    player->play();
    // play still reports playing, though the time stays at 0 and no event comes.
    EXPECT_TRUE(player->playing());
    test::playUntil(*sink_, [] { return false; }, 0.5);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    EXPECT_EQ(events_->count(), 0u);
}

TEST_F(ApplePlayerTest, ADelegateThatOffersNothingReceivesNothing)
{
    auto player = makeTone();
    ASSERT_TRUE(player);
    auto silent = std::make_shared<PlayerDelegate>();
    player->setDelegate(silent);
    player->play();
    AudioSession::shared().interrupt(AudioSession::Interruption::Began);
    AudioSession::shared().interrupt(AudioSession::Interruption::Ended, true);
    test::runLoopFor(std::chrono::milliseconds(20));
    // With a delegate that handles nothing, pause then play resumes, and the full 16000 samples
    // must then arrive.
    player->pause(); // the audio player paused itself: the owner resumes it
    player->play();
    EXPECT_TRUE(test::playUntil(*sink_, [&] { return sink_->heard().size() == 16000; }, 3.0));
    player->stop();
    player->setDelegate({}); // and one that has gone
    player->setCurrentTime(1.9);
    player->play();
    // From 1.9 s, 0.1 s more is 800 samples at 8000 Hz: 16000 + 800 = 16800.
    EXPECT_TRUE(test::playUntil(*sink_, [&] { return sink_->heard().size() == 16800; }, 1.0));
}

TEST_F(ApplePlayerTest, AnErrorWhilePlayingEndsPlayAsUnsuccessful)
{
    auto player = makeTone();
    ASSERT_TRUE(player);
    player->play();
    sink_->advance(0.3);
    sink_->disconnect(); // the sound server went away
    ASSERT_TRUE(test::runLoopUntil([&] { return events_->count() > 0; }));
    // Losing the sink mid-play gives one finished NO report, and playing() still reads true.
    EXPECT_EQ(events_->list(), std::vector<std::string>{"finished NO"});
    EXPECT_TRUE(player->playing());
}
