/*
 * Drives AMRPlayer against a NullSink, whose playback the tests move forward with advance() and
 * whose output they read back with heard(). Every expected time and sample count follows from the
 * simulated playback rather than from the wall clock. Each test gets a fresh sink, a fresh event
 * recorder and a fresh temporary directory. The recorder collects what the player reports to its
 * delegate and on which thread each report arrived.
 */
#include "engine/AMRPlayer.h"
#include "platform/audio/AudioSession.h"
#include "tests/engine/PlayerEvents.h"
#include "tests/support/AmrFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class AMRPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        sink_ = NullSink::install();
        events_ = std::make_shared<test::PlayerEvents>();
    }

    // An AMR file of a 440 Hz tone, frames × 20 ms long (13 bytes a frame).
    std::string toneAmr(int frames)
    {
        const std::string path = dir_.file("tone" + std::to_string(frames) + ".amr");
        // Each AMR frame holds 160 samples at 8000 Hz, which is 20 ms, so 500 frames make 80000
        // samples, or 10 s.
        auto samples = test::tone(440, 8000, 1, size_t(frames) * 160);
        for (auto &sample : samples)
            sample = int16_t(sample / 4); // the writer doubles every sample
        test::writeAmr(path, samples);
        return path;
    }

    // How many of this process's file descriptors are open on the file.
    static int descriptorsOpenOn(const std::string &path)
    {
        int count = 0;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            // With an error_code, a descriptor that cannot be read yields an empty path and is not
            // counted.
            if (std::filesystem::read_symlink(entry.path(), error) == path)
                ++count;
        }
        return count;
    }

    std::shared_ptr<AMRPlayer> make(const std::string &path)
    {
        auto player = Player::withPath<AMRPlayer>(path);
        player->setDelegate(events_);
        return player;
    }

    test::TempDir dir_;
    std::shared_ptr<NullSink> sink_;
    std::shared_ptr<test::PlayerEvents> events_;
};

} // namespace

TEST_F(AMRPlayerTest, TheEndComesOnceAfterTheLastBufferHasBeenHeard)
{
    const auto player = make(toneAmr(500)); // 6500 data bytes
    // The expected duration is the audio's length plus 0.6 s: 10.6 here, and 0.6 for a file with
    // no frames.
    EXPECT_DOUBLE_EQ(player->duration(), 10.6);
    EXPECT_FLOAT_EQ(player->rate(), 1.0f);
    ASSERT_TRUE(player->queue());
    EXPECT_TRUE(player->queue()->timePitch());
    player->play();
    // At 9.99 s, just short of the end, nothing must be reported yet, although every frame has
    // already been read.
    sink_->advance(9.99);
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(events_->count(), 0u);
    EXPECT_DOUBLE_EQ(player->currentTime(), 10.0); // everything has been read
    ASSERT_TRUE(test::playUntil(*sink_, [&] { return events_->count() > 0; }, 1.0));
    // 80000 samples at 8000 Hz is the whole 10 s tone.
    EXPECT_EQ(sink_->heard().size(), 80000u);
    // A further second of playback must not bring a second end report.
    sink_->advance(1.0);
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(events_->list(), std::vector<std::string>{"finished YES"});
    EXPECT_EQ(events_->onMainThread, std::vector<bool>{false}); // on the queue's thread
    EXPECT_TRUE(player->playing());
}

TEST_F(AMRPlayerTest, AFileWithoutFramesEndsAtOnce)
{
    test::writeFile(dir_.file("empty.amr"), "#!AMR\n");
    test::writeFile(dir_.file("other.amr"), "RIFF not an AMR file at all");
    for (const std::string name : {"empty.amr", "other.amr"}) {
        SCOPED_TRACE(name);
        // The fixture's event recorder is shared across both files, so its events are cleared
        // before each one.
        events_->events.clear();
        const auto player = make(dir_.file(name));
        EXPECT_DOUBLE_EQ(player->duration(), 0.6);
        player->play();
        // Checked right after play() with no run loop, so the end is reported synchronously.
        EXPECT_EQ(events_->list(), std::vector<std::string>{"finished YES"});
        EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    }
}

TEST_F(AMRPlayerTest, SeeksMoveTheReadPositionToWholeFrames)
{
    const auto player = make(toneAmr(500));
    player->setCurrentTime(3.7);
    // 3.7 s is exactly 185 frames of 20 ms, so it reads back unchanged.
    EXPECT_DOUBLE_EQ(player->currentTime(), 3.7);
    player->setCurrentTime(20);
    // A seek past the end reads back as 0.0, neither the earlier 3.7 nor the end.
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);

    // While playing, the queue goes on from the new read position.
    player->play();
    sink_->advance(0.5);
    player->setCurrentTime(5.0);
    // The read position after a seek includes three buffers already read ahead: 5.0 + 0.6 = 5.6,
    // so each buffer holds 0.2 s.
    EXPECT_DOUBLE_EQ(player->currentTime(), 5.6); // three buffers read ahead
    sink_->advance(0.2);
    test::runLoopUntil([&] { return player->currentTime() >= 5.8; });
    // 0.2 s more playback hands back one buffer, which is refilled, moving the read position to
    // 5.8.
    EXPECT_DOUBLE_EQ(player->currentTime(), 5.8);
}

TEST_F(AMRPlayerTest, PauseSkipsTheQueuedAudioAndPlayContinuesFromTheReadPosition)
{
    const auto player = make(toneAmr(500));
    player->play();
    sink_->advance(1.0);
    test::runLoopUntil([&] { return player->currentTime() >= 1.6; });
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.6); // 1 s heard, 0.6 s queued
    player->pause();
    EXPECT_FALSE(player->playing());
    sink_->advance(1.0);
    // 8000 samples is the one second played before the pause; advancing the sink while paused adds
    // nothing.
    EXPECT_EQ(sink_->heard().size(), 8000u);
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.6);
    player->play();
    // Resuming reads three fresh buffers: 1.6 + 0.6 = 2.2.
    EXPECT_DOUBLE_EQ(player->currentTime(), 2.2);
    sink_->advance(0.2);
    // 9600 = 8000 + 1600, which is 0.2 s more at 8000 Hz.
    EXPECT_EQ(sink_->heard().size(), 9600u);
}

TEST_F(AMRPlayerTest, DoubleRateKeepsThePitch)
{
    const auto player = make(toneAmr(500));
    player->setRate(2.0f);
    EXPECT_FLOAT_EQ(player->rate(), 2.0f);
    EXPECT_DOUBLE_EQ(player->queue()->playRate(), 2.0);
    player->play();
    sink_->advance(1.0);
    // At twice the rate, the heard tone must stay at 440 Hz.
    EXPECT_NEAR(test::measuredFrequency(sink_->heard(), 8000, 1), 440.0, 4.0);
    test::runLoopUntil([&] { return player->currentTime() >= 2.6; });
    // One second of sink time plays 2 s of audio, plus 0.6 s queued.
    EXPECT_NEAR(player->currentTime(), 2.6, 0.2); // 2 s heard, 0.6 s queued
    player->setRate(3.0f); // beyond the queue's range: logged, stored anyway
    EXPECT_FLOAT_EQ(player->rate(), 3.0f);
    // The queue keeps its last accepted rate, 2.0.
    EXPECT_DOUBLE_EQ(player->queue()->playRate(), 2.0);
}

TEST_F(AMRPlayerTest, StopActsOnlyWhilePlayingAndIsFinal)
{
    const auto player = make(toneAmr(100));
    player->play();
    sink_->advance(0.2);
    player->pause();
    // The queue must survive a stop while paused, which the next line checks.
    player->stop(); // paused: nothing happens
    ASSERT_TRUE(player->queue());
    player->play();
    player->stop();
    EXPECT_FALSE(player->playing());
    EXPECT_FALSE(player->queue());
    // Neither play() nor a seek revives a stopped player, and no end is reported.
    player->play(); // a stopped player is not played again
    player->setCurrentTime(1.0);
    EXPECT_FALSE(player->playing());
    sink_->advance(0.5);
    test::runLoopFor(std::chrono::milliseconds(30));
    EXPECT_EQ(events_->count(), 0u);
}

TEST_F(AMRPlayerTest, InterruptionsPauseAndReachTheDelegate)
{
    const auto player = make(toneAmr(100));
    player->play();
    AudioSession::shared().interrupt(AudioSession::Interruption::Began);
    // Beginning an interruption reaches the delegate and stops playback.
    test::runLoopUntil([&] { return events_->count() == 1; });
    EXPECT_FALSE(player->playing());
    AudioSession::shared().interrupt(AudioSession::Interruption::Ended, true);
    AudioSession::shared().interrupt(AudioSession::Interruption::Ended, false);
    test::runLoopUntil([&] { return events_->count() == 3; });
    // Each ended interruption is reported with its flag, as 1 or 0.
    EXPECT_EQ(events_->list(), (std::vector<std::string>{"begin", "end 1", "end 0"}));
    EXPECT_FALSE(player->playing()); // it does not resume by itself
}

TEST_F(AMRPlayerTest, PlayersLetGoWhilePlayingReleaseEverything)
{
    const std::string path = toneAmr(100); // 2 s
    auto player = make(path);
    player->play();
    sink_->advance(0.3);
    ASSERT_TRUE(test::playUntil(*sink_, [&] { return !sink_->heard().empty(); }, 1.0));
    // While playing, the player holds exactly one descriptor on the file.
    EXPECT_EQ(descriptorsOpenOn(path), 1);

    // The output stream stops where it was and the file is closed.
    player.reset();
    const size_t heard = sink_->heard().size();
    sink_->advance(0.3);
    EXPECT_EQ(sink_->heard().size(), heard);
    EXPECT_EQ(descriptorsOpenOn(path), 0);
    EXPECT_EQ(events_->count(), 0u) << "a player let go reports nothing";
}

TEST_F(AMRPlayerTest, ALostDeviceEndsPlayAsUnsuccessful)
{
    const auto player = make(toneAmr(100));
    player->play();
    sink_->advance(0.3);
    // After the device is disconnected, the end is reported as unsuccessful.
    sink_->disconnect();
    ASSERT_TRUE(test::runLoopUntil([&] { return events_->count() > 0; }));
    EXPECT_EQ(events_->list(), std::vector<std::string>{"finished NO"});
}
