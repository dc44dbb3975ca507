#include "engine/ApplePlayer.h"
#include "platform/audio/WavFile.h"
#include "tests/device/MonitorCapture.h"
#include "tests/engine/PlayerEvents.h"
#include "tests/engine/RecorderFixture.h"

#include <gtest/gtest.h>

namespace {
// The rate of the fixture, the player's stream and the monitor's capture. The sink runs at it
// while the capture is open, so nothing is resampled: a resampled capture's sub-sample offset
// from the fixture follows the moments the two streams start, and with it the correlation.
constexpr int rate = 44100;
} // namespace

// The player plays speech through the private server's null sink while parec records the sink's
// monitor: the recording holds the speech, and the end is reported once, on the main thread.
// Each wait is for audio the server has delivered, never for time to pass.
TEST(PlayToDevice, WhatThePlayerPlaysIsHeardOnTheSinksMonitor)
{
    test::TempDir dir;
    const std::string speech = dir.file("speech.wav");
    ASSERT_TRUE(test::makeSpeech("Playback reaches the speaker.", {"-ar", std::to_string(rate), "-ac", "1", "-c:a", "pcm_s16le"},
                                 speech));
    std::vector<int16_t> fixture;
    std::string error;
    ASSERT_TRUE(WavFile::read(speech, rate, fixture, &error)) << error;

    // The capture runs before play starts: its first samples have arrived.
    test::MonitorCapture monitor(rate);
    ASSERT_TRUE(monitor.waitForSamples(1));

    auto events = std::make_shared<test::PlayerEvents>();
    auto player = Player::withPath<ApplePlayer>(speech);
    player->setDelegate(events);
    ASSERT_TRUE(player->soundPlay());
    player->play();
    ASSERT_TRUE(test::runLoopUntil([&] { return player->currentTime() > 0.2; }));
    EXPECT_LT(player->currentTime(), player->duration());
    ASSERT_TRUE(test::runLoopUntil([&] { return events->count() > 0; }, std::chrono::seconds(20)));
    // Everything has been heard; the monitor delivers it after its latency: half a second more
    // of its audio holds it all.
    ASSERT_TRUE(monitor.waitForSamples(monitor.samples().size() + rate / 2));
    EXPECT_EQ(events->list(), std::vector<std::string>{"finished YES"});
    EXPECT_EQ(events->onMainThread, std::vector<bool>{true});
    player->stop();

    const std::vector<int16_t> &heard = monitor.samples();
    ASSERT_GT(heard.size(), fixture.size());
    EXPECT_GT(test::middleMatch(fixture, heard), 0.9);
}
