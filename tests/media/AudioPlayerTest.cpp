/*
 * Drives the file player against NullSink. NullSink replaces the output device, plays only as far
 * as advance moves its clock, and keeps every sample it was given in heard. Most tests open a
 * counting WAV whose heard samples equal their own frame numbers, so positions after seeks, pauses
 * and stops can be read straight off the output. Delegate events go to a Recorder, which also
 * notes any call made off the main thread. playUntil and the runLoop helpers let queued
 * main-thread events arrive.
 */
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullSink.h"
#include "platform/core/MainThread.h"
#include "platform/media/AudioPlayer.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Records what the player reports, and checks it arrives on the main thread.
struct Recorder : AudioPlayerDelegate {
    std::vector<std::string> events;
    bool offMainThread = false;

    void note(const std::string &event)
    {
        // The flag stays set, so a single off-thread call is enough to fail the later check.
        offMainThread |= !MainThread::isCurrent();
        events.push_back(event);
    }
    void audioPlayerDidFinishPlaying(AudioPlayer &, bool successfully) override { note(successfully ? "finished" : "failed"); }
    void audioPlayerDecodeErrorDidOccur(AudioPlayer &, const std::string &) override { note("decode error"); }
    void audioPlayerBeginInterruption(AudioPlayer &) override { note("begin"); }
    void audioPlayerEndInterruption(AudioPlayer &, unsigned flags) override { note("end " + std::to_string(flags)); }
};

class AudioPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fresh sink is installed before each test opens a player.
        sink_ = NullSink::install();
        recorder_ = std::make_shared<Recorder>();
    }

    // A 3 s WAV at 8000 Hz whose sample n is n itself, so what is heard tells where it came from.
    std::unique_ptr<AudioPlayer> openCounter()
    {
        // 3 s at 8000 Hz is 24000 samples, the largest 23999, so every frame number fits in an
        // int16.
        return open("count.wav", "aevalsrc=exprs=n/32768:s=8000:d=3", {"-c:a", "pcm_s16le"});
    }

    std::unique_ptr<AudioPlayer> open(const std::string &name, const std::string &source, const std::vector<std::string> &options)
    {
        const std::string path = dir_.file(name);
        if (!test::makeMedia(source, options, path))
            return nullptr;
        auto player = AudioPlayer::open(path);
        if (player)
            player->setDelegate(recorder_);
        return player;
    }

    // Moves the clock on in 10 ms steps, letting the main loop run, until done or the time is up.
    bool playUntil(const std::function<bool()> &done, double seconds)
    {
        // Each step moves the sink's clock by 10 ms and then lets the main loop deliver whatever
        // the player posted.
        for (double passed = 0; passed < seconds && !done(); passed += 0.01) {
            sink_->advance(0.01);
            QCoreApplication::processEvents();
        }
        // After the clock steps, up to 500 ms of real time is allowed for events already queued.
        return test::runLoopUntil(done, std::chrono::milliseconds(500));
    }

    test::TempDir dir_;
    std::shared_ptr<NullSink> sink_;
    std::shared_ptr<Recorder> recorder_;
};

} // namespace

TEST_F(AudioPlayerTest, PositionAdvancesWithTimeTimesRate)
{
    for (const float rate : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(rate);
        auto player = openCounter();
        ASSERT_TRUE(player);
        EXPECT_DOUBLE_EQ(player->duration(), 3.0);
        player->setEnableRate(true);
        player->setRate(rate);
        ASSERT_TRUE(player->play());
        sink_->advance(1.0);
        // At 1x exact; a stretch delays its output by a few tens of milliseconds.
        EXPECT_NEAR(player->currentTime(), rate, rate == 1.0f ? 1e-9 : 0.05);
        EXPECT_EQ(player->rate(), rate);
    }
}

TEST_F(AudioPlayerTest, SeekLandsWhereAskedPlayingOrPaused)
{
    auto player = openCounter();
    ASSERT_TRUE(player);
    // 1.25 s at 8000 Hz is frame 10000, which the first heard sample must be.
    player->setCurrentTime(1.25); // paused, before anything was prepared
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.25);
    ASSERT_TRUE(player->play());
    sink_->advance(0.1);
    EXPECT_EQ(sink_->heard().front(), 10000);
    // Played time adds to the seek target: 1.25 plus 0.1.
    EXPECT_DOUBLE_EQ(player->currentTime(), 1.35);

    player->setCurrentTime(0.5); // while playing
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);
    const size_t before = sink_->heard().size();
    sink_->advance(0.1);
    // The first sample heard after the seek is the one at 0.5 s, frame 4000.
    EXPECT_EQ(sink_->heard()[before], 4000);

    player->pause();
    player->setCurrentTime(2.0); // while paused
    player->play();
    const size_t again = sink_->heard().size();
    sink_->advance(0.1);
    // A seek made while paused takes effect on play: 2.0 s is frame 16000.
    EXPECT_EQ(sink_->heard()[again], 16000);

    player->setCurrentTime(30); // beyond the end: the end
    EXPECT_DOUBLE_EQ(player->currentTime(), 3.0);
}

TEST_F(AudioPlayerTest, TheEndComesOnceAfterTheLastFrameWasHeard)
{
    auto player = openCounter();
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->play());
    // 2.99 s leaves the last 80 frames unheard, so no end event may have arrived yet.
    sink_->advance(2.99);
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(recorder_->events.empty());
    ASSERT_TRUE(playUntil([&] { return !recorder_->events.empty(); }, 1.0));
    test::runLoopFor(std::chrono::milliseconds(50));
    // The extra 50 ms of loop time shows that no second event follows the first.
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"finished"});
    EXPECT_FALSE(recorder_->offMainThread);
    const auto heard = sink_->heard();
    ASSERT_EQ(heard.size(), 24000u);
    EXPECT_EQ(heard.back(), 23999);
    EXPECT_FALSE(player->isPlaying());
    // After finishing, playback stops and the position returns to 0.
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
}

TEST_F(AudioPlayerTest, PauseAndPlayContinueWhereTheyStopped)
{
    auto player = openCounter();
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->play());
    sink_->advance(0.5);
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    // Time passing while paused must move neither the position nor the heard samples.
    sink_->advance(0.5);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.5);
    player->stop(); // lets the device go; play goes on from the same place
    ASSERT_TRUE(player->play());
    sink_->advance(0.25);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.75);
    const auto heard = sink_->heard();
    // 0.75 s was played in all, 6000 frames, each equal to its index, so nothing was skipped or
    // repeated across the pause and the stop.
    ASSERT_EQ(heard.size(), 6000u);
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], int16_t(i)) << i;
}

TEST_F(AudioPlayerTest, AtTwiceTheRateAToneKeepsItsPitch)
{
    auto player = open("tone.m4a", "sine=frequency=440:duration=4", {"-ar", "44100", "-ac", "2", "-c:a", "aac"});
    ASSERT_TRUE(player);
    player->setEnableRate(true);
    player->setRate(2.0f);
    ASSERT_TRUE(player->play());
    sink_->advance(1.0);
    // At 2x, 1 s of output covers 2 s of the file, yet the tone must still measure 440 Hz within 2
    // Hz.
    EXPECT_NEAR(test::measuredFrequency(sink_->heard(), 44100, 2), 440.0, 2.0);
    EXPECT_NEAR(player->currentTime(), 2.0, 0.05);
}

TEST_F(AudioPlayerTest, InterruptionsPauseAndReachTheDelegateWithTheirOptions)
{
    auto player = openCounter();
    ASSERT_TRUE(player);
    AudioSession::shared().interrupt(AudioSession::Interruption::Began); // not playing: nothing
    ASSERT_TRUE(player->play());
    AudioSession::shared().interrupt(AudioSession::Interruption::Began);
    // The bool passed with Ended reaches the delegate as flags 1 or 0.
    AudioSession::shared().interrupt(AudioSession::Interruption::Ended, true);
    ASSERT_TRUE(player->play());
    AudioSession::shared().interrupt(AudioSession::Interruption::Began);
    AudioSession::shared().interrupt(AudioSession::Interruption::Ended, false);
    test::runLoopUntil([&] { return recorder_->events.size() == 4; });
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"begin", "end 1", "begin", "end 0"}));
    // The player must not be playing at the end; it stays paused after the last Ended, with the
    // flag false.
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AudioPlayerTest, UnreadableFilesDoNotOpen)
{
    test::writeFile(dir_.file("broken.m4a"), std::string(4000, 'x'));
    std::string error;
    EXPECT_FALSE(AudioPlayer::open(dir_.file("broken.m4a"), &error));
    EXPECT_FALSE(error.empty());
    // Without an error pointer, a missing file still just returns no player.
    EXPECT_FALSE(AudioPlayer::open(dir_.file("missing.wav")));
}

TEST_F(AudioPlayerTest, WithoutAnOutputDevicePlayFails)
{
    auto player = openCounter();
    ASSERT_TRUE(player);
    sink_.reset();
    // The replacement factory fails and reports its reason through the error pointer.
    AudioOutput::setFactory([](const PcmFormat &, std::string *error) {
        *error = "no output device";
        return nullptr;
    });
    EXPECT_FALSE(player->play());
    EXPECT_FALSE(player->isPlaying());
    // Restores the default factory for later tests; this line is still reached when the
    // expectations above fail, since EXPECT does not return.
    AudioOutput::setFactory({});
}

TEST_F(AudioPlayerTest, ALostDeviceEndsPlayWithAnError)
{
    auto player = openCounter();
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->play());
    sink_->advance(0.3);
    sink_->disconnect();
    ASSERT_TRUE(test::runLoopUntil([&] { return !recorder_->events.empty(); }));
    // A lost device is reported only through the decode-error callback, with no finish callback.
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"decode error"});
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AudioPlayerTest, EachPlayedBlockReachesTheHandlerInOrder)
{
    auto player = openCounter();
    ASSERT_TRUE(player);
    std::mutex mutex;
    std::vector<float> played;
    // played is shared between the handler and the polling below, so both sides lock the mutex.
    player->setPlayedBlockHandler([&](const float *samples, int count) {
        std::lock_guard lock(mutex);
        played.insert(played.end(), samples, samples + count);
    });
    ASSERT_TRUE(player->play());
    sink_->advance(0.5);
    ASSERT_TRUE(test::runLoopUntil([&] {
        std::lock_guard lock(mutex);
        return played.size() >= 4000;
    }));
    std::lock_guard lock(mutex);
    for (size_t n = 0; n < played.size(); ++n)
        ASSERT_FLOAT_EQ(played[n], float(n) / 32768.0f) << n;
}
