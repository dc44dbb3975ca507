// The Qt Multimedia player where no audio output can be reached (this test folder has no sound
// server): it takes the failure path at once. Playing to an output is tested in tests/device.
#include "platform/services/MoviePlayer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(MoviePlayerTest, AFileThatCannotBePlayedReportsItsFinish)
{
    MoviePlayer::chooseBackend();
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
