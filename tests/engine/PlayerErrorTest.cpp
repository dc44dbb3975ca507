// Why a player cannot play: the file's reasons are known once the player is made and stay; a
// missing sound output is known after play() and goes once a later play() finds one.
#include "engine/AMRPlayer.h"
#include "engine/AmrWriter.h"
#include "engine/ApplePlayer.h"
#include "tests/engine/PlayerEvents.h"

#include <gtest/gtest.h>

namespace {

class PlayerErrorTest : public testing::Test {
protected:
    std::shared_ptr<Player> make(const std::string &name)
    {
        const std::string path = dir_.file(name);
        if (name.ends_with(".amr"))
            return Player::withPath<AMRPlayer>(path);
        return Player::withPath<ApplePlayer>(path);
    }

    // Half a second of a 440 Hz tone at 8000 Hz, as WAV and as AMR; a WAV without samples; an AMR
    // of its header alone; files that are neither.
    void SetUp() override
    {
        ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=0.5", {"-ar", "8000", "-ac", "1"}, dir_.file("tone.wav")));
        ASSERT_TRUE(test::makeMedia("anullsrc=r=8000:cl=mono", {"-t", "0"}, dir_.file("silent.wav")));
        AmrWriter writer;
        const auto samples = test::tone(440, 8000, 1, 4000);
        ASSERT_TRUE(writer.open(dir_.file("tone.amr")) && writer.write(samples.data(), samples.size()) && writer.close());
        test::writeFile(dir_.file("header.amr"), "#!AMR\n");
        test::writeFile(dir_.file("other.amr"), "RIFF not an AMR file at all");
        test::writeFile(dir_.file("broken.m4a"), std::string(5000, '\x55'));
    }

    test::TempDir dir_;
};

} // namespace

TEST_F(PlayerErrorTest, TheFilesReasonsAreKnownAtOnceAndStay)
{
    const auto sink = NullSink::install();
    struct Case {
        const char *name;
        const char *error; // "*" for the decoder's or reader's own words
    };
    for (const Case &c : std::vector<Case>{{"tone.wav", ""},
                                           {"tone.amr", ""},
                                           {"silent.wav", Player::kNoAudio},
                                           {"header.amr", Player::kNoAudio},
                                           {"broken.m4a", "*"},
                                           {"other.amr", "*"}}) {
        SCOPED_TRACE(c.name);
        const auto player = make(c.name);
        for (const char *when : {"made", "played"}) {
            SCOPED_TRACE(when);
            if (std::string(c.error) == "*") {
                EXPECT_NE(player->error(), "");
                EXPECT_NE(player->error(), Player::kNoAudio);
                EXPECT_NE(player->error(), Player::kNoOutput);
            } else {
                EXPECT_EQ(player->error(), c.error);
            }
            player->play();
        }
        player->stop();
    }
}

TEST_F(PlayerErrorTest, WithoutASoundOutputPlayTellsWhyAndTriesAgainNextTime)
{
    // No null sink and no server: nothing can be heard, and so nothing ends.
    for (const char *name : {"tone.wav", "tone.amr"}) {
        SCOPED_TRACE(name);
        const auto player = make(name);
        const auto events = std::make_shared<test::PlayerEvents>();
        player->setDelegate(events);
        player->play();
        EXPECT_EQ(player->error(), Player::kNoOutput);
        test::runLoopFor(std::chrono::milliseconds(20));
        EXPECT_EQ(events->count(), 0u);
        player->pause();

        const auto sink = NullSink::install();
        player->setCurrentTime(0);
        player->play();
        EXPECT_EQ(player->error(), "");
        EXPECT_TRUE(test::playUntil(*sink, [&] { return sink->heard().size() >= 3200; }, 1.0));
        player->stop();
    }
    // The file's own reason stands before the output's.
    const auto player = make("other.amr");
    player->play();
    EXPECT_NE(player->error(), Player::kNoOutput);
    EXPECT_NE(player->error(), "");
}
