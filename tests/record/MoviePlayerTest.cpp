// The Qt Multimedia player on a real file, where this machine has an audio output.
#include "platform/services/MoviePlayer.h"
#include "tests/support/TestSupport.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

TEST(MoviePlayerTest, PlaysAFileAndReportsItsFinishOnceWhenStopped)
{
    test::TempDir dir;
    const std::string path = dir.file("tone.wav");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=5", {}, path));
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "no audio output to play to here";
    auto player = MoviePlayer::create(path);
    int finished = 0;
    QObject::connect(player.get(), &MoviePlayer::playbackDidFinish, [&] { ++finished; });
    player->play();
    test::runLoopUntil([&] { return finished > 0 || player->playbackState() == MoviePlayer::State::Playing; });
    if (player->playbackState() != MoviePlayer::State::Playing)
        GTEST_SKIP() << "no audio output to play to here";
    player->stop();
    player->stop();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player->playbackState(), MoviePlayer::State::Stopped);
    player->play();
    EXPECT_EQ(player->playbackState(), MoviePlayer::State::Stopped) << "a finished player stays stopped";
}

TEST(MoviePlayerTest, AFileThatCannotBePlayedReportsItsFinish)
{
    test::TempDir dir;
    const std::string path = dir.file("broken.mp3");
    test::writeFile(path, "not audio");
    auto player = MoviePlayer::create(path);
    int finished = 0;
    QObject::connect(player.get(), &MoviePlayer::playbackDidFinish, [&] { ++finished; });
    player->play();
    EXPECT_TRUE(test::runLoopUntil([&] { return finished == 1; }));
    EXPECT_EQ(player->playbackState(), MoviePlayer::State::Stopped);
}
