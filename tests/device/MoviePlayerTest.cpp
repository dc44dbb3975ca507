// The Qt Multimedia player on its FFmpeg back end, playing to the private server's null sink.
#include "platform/services/MoviePlayer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// Plays a generated five-second 440 Hz tone through the chosen back end and waits until the player
// reports Playing, or stops waiting early if it has already finished, so a player that never
// reaches the output fails the next assertion instead of waiting longer. Stopping twice must
// report the finish once, and a later play leaves it stopped.
TEST(MoviePlayerDevice, PlaysAFileAndReportsItsFinishOnceWhenStopped)
{
    MoviePlayer::chooseBackend();
    test::TempDir dir;
    const std::string path = dir.file("tone.wav");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=5", {}, path));
    auto player = MoviePlayer::create(path);
    int finished = 0;
    QObject::connect(player.get(), &MoviePlayer::playbackDidFinish, [&] { ++finished; });
    player->play();
    ASSERT_TRUE(test::runLoopUntil([&] { return finished > 0 || player->playbackState() == MoviePlayer::State::Playing; }));
    ASSERT_EQ(player->playbackState(), MoviePlayer::State::Playing) << "the player reaches the server's output";
    player->stop();
    player->stop();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player->playbackState(), MoviePlayer::State::Stopped);
    player->play();
    EXPECT_EQ(player->playbackState(), MoviePlayer::State::Stopped) << "a finished player stays stopped";
}
