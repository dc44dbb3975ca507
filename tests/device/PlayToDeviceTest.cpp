#include "engine/ApplePlayer.h"
#include "platform/audio/WavFile.h"
#include "tests/engine/PlayerEvents.h"
#include "tests/engine/RecorderFixture.h"

#include <QProcess>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>

namespace {
constexpr int rate = 8000;
} // namespace

// The player plays speech through the private server's null sink while parec records the sink's
// monitor: the recording holds the speech, and the end is reported once, on the main thread.
TEST(PlayToDevice, WhatThePlayerPlaysIsHeardOnTheSinksMonitor)
{
    test::TempDir dir;
    const std::string speech = dir.file("speech.wav");
    ASSERT_TRUE(test::run({"espeak-ng", "-w", dir.file("voice.wav"), "Playback reaches the speaker."}));
    ASSERT_TRUE(test::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", dir.file("voice.wav"), "-ar",
                           std::to_string(rate), "-ac", "1", "-c:a", "pcm_s16le", speech}));
    std::vector<int16_t> fixture;
    std::string error;
    ASSERT_TRUE(WavFile::read(speech, rate, fixture, &error)) << error;

    QProcess recorder;
    recorder.start("parec", {"-d", "null.monitor", "--raw", "--format=s16le", "--channels=1",
                             "--rate=" + QString::number(rate), "--latency-msec=20"});
    ASSERT_TRUE(recorder.waitForStarted());
    QThread::msleep(200);

    auto events = std::make_shared<test::PlayerEvents>();
    auto player = Player::withPath<ApplePlayer>(speech);
    player->setDelegate(events);
    ASSERT_TRUE(player->soundPlay());
    player->play();
    ASSERT_TRUE(test::runLoopUntil([&] { return player->currentTime() > 0.2; }));
    EXPECT_LT(player->currentTime(), player->duration());
    ASSERT_TRUE(test::runLoopUntil([&] { return events->count() > 0; }, std::chrono::seconds(20)));
    test::runLoopFor(std::chrono::milliseconds(300));
    recorder.terminate();
    recorder.waitForFinished();
    EXPECT_EQ(events->list(), std::vector<std::string>{"finished YES"});
    EXPECT_EQ(events->onMainThread, std::vector<bool>{true});
    player->stop();

    const QByteArray raw = recorder.readAllStandardOutput();
    std::vector<int16_t> heard(size_t(raw.size()) / 2);
    std::memcpy(heard.data(), raw.data(), heard.size() * 2);
    // The middle of the speech (the server may soften a stream's first milliseconds), at any lag.
    const std::vector<int16_t> middle(fixture.begin() + long(fixture.size() / 5), fixture.end() - long(fixture.size() / 5));
    ASSERT_GT(heard.size(), fixture.size());
    EXPECT_GT(test::correlationPeak(middle, heard, heard.size() - middle.size()), 0.9);
}
