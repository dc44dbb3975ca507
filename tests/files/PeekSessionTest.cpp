// The preview player's logic on the null sink's virtual clock: it plays at once on the speaker,
// skips by the step, wraps the step, takes remote commands, fills the now-playing display, and
// gives everything back when it goes.
#include "files/PeekSession.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullSink.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "tests/fakes/FakeMessageComposer.h"
#include "tests/fakes/FakeNowPlaying.h"
#include "tests/fakes/ManualScheduler.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Records every delegate callback in order, so the tests can check what the preview's UI would
// have been told.
struct Rendered : PeekSession::Delegate {
    std::vector<bool> playing;
    std::vector<std::pair<double, double>> positions;
    std::vector<int> steps;
    std::vector<float> samples;

    void peekPlayingDidChange(bool isPlaying) override { playing.push_back(isPlaying); }
    void peekPositionDidChange(double current, double duration) override { positions.emplace_back(current, duration); }
    // Blocks are appended end to end, so the samples can be counted and their peak measured later.
    void peekDidPlayBlock(const std::vector<float> &block) override { samples.insert(samples.end(), block.begin(), block.end()); }
    void peekStepDidChange(int step) override { steps.push_back(step); }
};

class PeekSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The null sink replaces real output; sound only advances when the test calls advance on
        // it.
        sink_ = NullSink::install();
        nowPlaying_ = &FakeNowPlaying::install();
        // Removing the stored step makes the session fall back to its default, which the skip test
        // expects to be 5 seconds.
        UserDefaults::shared().removeObjectForKey(SettingsKeys::StepSeconds);
        // The recording's parent folder supplies the now-playing album name.
        folder_ = RecordItem::initWithPath("Work");
        // The audio session starts with the speaker off and inactive, so the tests can see start()
        // turn both on and destruction turn them back off.
        AudioSession::shared().overrideOutputToSpeaker(false);
        AudioSession::shared().setActive(false);
    }

    // A recording of the given length inside the folder "Work".
    std::unique_ptr<PeekSession> open(double seconds, int tag = 2)
    {
        const std::string path = dir_.file("Memo.wav");
        // A 440 Hz sine at 8000 Hz mono gives a known duration and a known count of samples per
        // second.
        EXPECT_TRUE(test::makeMedia("sine=frequency=440:duration=" + std::to_string(seconds), {"-ar", "8000", "-ac", "1"}, path));
        item_ = RecordItem::initWithPath("Memo.wav");
        item_->setParent(folder_);
        return std::make_unique<PeekSession>(item_, path, tag, rendered_, scheduler_);
    }

    // Moves the sound and the session's clock on together.
    void play(double seconds)
    {
        // The sink and the scheduler move in 0.05 s ticks. The 1e-9 tolerance keeps rounding in
        // the running sum from adding an extra tick: play(1.0) runs exactly 20 ticks.
        for (double passed = 0; passed < seconds - 1e-9; passed += 0.05) {
            sink_->advance(0.05);
            scheduler_.advance(0.05);
            // Events are processed on each tick so queued callbacks reach the delegate before the
            // next tick.
            QCoreApplication::processEvents();
        }
    }

    test::TempDir dir_;
    std::shared_ptr<NullSink> sink_;
    FakeNowPlaying *nowPlaying_ = nullptr;
    ManualScheduler scheduler_;
    Rendered rendered_;
    RecordItem::Ptr folder_, item_;
};

} // namespace

TEST(PeekSessionTags, TheTagFollowsTheSizeAndTheWatchAndChoosesTheActions)
{
    // Each case gives a size, a watch flag, the expected tag, the action keys expected after the
    // five shared ones, and the expected index of the last action, or -1 to skip that check.
    struct Case {
        uint64_t size;
        bool watch;
        int tag;
        std::vector<std::string> extra;
        int watchIndex;
    };
    // The desktop sends no messages: with a message service "SendMessage" comes after the mail.
    const std::vector<Case> cases = {
        {14999999, false, 2, {"SendEmail"}, -1},
        {14999999, true, 20, {"SendEmail", "SendTo"}, 6},
        {15000000, true, 70, {"SendTo"}, 5},
        {15000000, false, 7, {}, -1},
        {14999999, false, 2, {"SendEmail", "SendMessage"}, -1},
        {14999999, true, 20, {"SendEmail", "SendMessage", "SendTo"}, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        // The message composer is installed only for cases that expect "SendMessage", and those
        // cases are listed last, so the earlier cases run before it is installed.
        if (std::find(c.extra.begin(), c.extra.end(), "SendMessage") != c.extra.end())
            FakeMessageComposer::install();
        const int tag = PeekSession::tagFor(c.size, c.watch);
        EXPECT_EQ(tag, c.tag);
        Rendered rendered;
        // A null item and a path that does not exist are enough here, because the action list is
        // built from the tag and the installed services.
        PeekSession session(nullptr, "/nowhere.wav", tag, rendered);
        const auto actions = session.previewActionItems();
        std::vector<std::string> keys;
        for (const auto &action : actions)
            keys.push_back(action.titleKey);
        std::vector<std::string> expected = {"Delete", "Rename", "MoveTo", "OpenIn", "SaveToAlbum"};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(keys, expected);
        EXPECT_TRUE(actions.front().destructive);
        // The index matches the position of the last action: with tag 20 there are 5 + 2 = 7
        // actions, so the last one has index 6.
        if (c.watchIndex >= 0) {
            EXPECT_EQ(actions.back().index, c.watchIndex);
        }
    }
}

TEST_F(PeekSessionTest, PlaysAtOnceOnTheSpeakerWithTheNowPlayingDisplayAndGivesItAllBack)
{
    auto session = open(3);
    // start() succeeds on an openable file and begins playback at once, with no separate play
    // call.
    ASSERT_TRUE(session->start());
    EXPECT_TRUE(session->isPlaying());
    EXPECT_EQ(AudioSession::shared().category(), AudioSession::Category::PlayAndRecord);
    EXPECT_TRUE(AudioSession::shared().outputToSpeaker());
    EXPECT_TRUE(AudioSession::shared().isActive());
    EXPECT_EQ(nowPlaying_->receiver(), session.get());
    ASSERT_TRUE(nowPlaying_->nowPlayingInfo());
    // The title is the file name without its extension.
    EXPECT_EQ(nowPlaying_->nowPlayingInfo()->title, "Memo");
    EXPECT_EQ(nowPlaying_->nowPlayingInfo()->album, "Work");
    EXPECT_DOUBLE_EQ(nowPlaying_->nowPlayingInfo()->duration, 3.0);
    EXPECT_EQ(nowPlaying_->playbackState(), NowPlayingState::Playing);

    play(1.0);
    ASSERT_FALSE(rendered_.positions.empty());
    // The 0.06 tolerance allows about one 0.05 s tick of lag.
    EXPECT_NEAR(rendered_.positions.back().first, 1.0, 0.06);
    EXPECT_DOUBLE_EQ(rendered_.positions.back().second, 3.0);
    EXPECT_NEAR(nowPlaying_->nowPlayingInfo()->elapsed, 1.0, 0.06);
    // The heard blocks reach the waveform: the sine source plays at an eighth of full scale.
    ASSERT_TRUE(test::runLoopUntil([&] { return rendered_.samples.size() >= 4000; }));
    EXPECT_NEAR(*std::max_element(rendered_.samples.begin(), rendered_.samples.end()), 0.125, 0.01);

    // Destroying the session gives up the now-playing receiver and restores the speaker and active
    // state.
    session.reset();
    EXPECT_EQ(nowPlaying_->receiver(), nullptr);
    EXPECT_FALSE(AudioSession::shared().outputToSpeaker());
    EXPECT_FALSE(AudioSession::shared().isActive());
}

TEST_F(PeekSessionTest, SkipsByTheStepToTheStartPastEitherEnd)
{
    auto session = open(12);
    ASSERT_TRUE(session->start());
    EXPECT_EQ(session->stepSeconds(), 5);
    struct Step {
        double from;
        bool plus;
        double to;
    };
    // With a 12 s file and a 5 s step: 0 + 5 = 5 and 6.5 + 5 = 11.5 stay in range, 7 + 5 reaches
    // 12 and goes back to 0, 3 - 5 falls below 0 and goes to 0, and 9 - 5 = 4.
    for (const Step &s : std::vector<Step>{{0, true, 5}, {6.5, true, 11.5}, {7, true, 0}, {3, false, 0}, {9, false, 4}}) {
        SCOPED_TRACE(s.from);
        // Releasing the slider at a value places the player there before each skip.
        session->playSliderUp(s.from);
        s.plus ? session->plusSecAction() : session->minusSecAction();
        EXPECT_NEAR(session->currentTime(), s.to, 1e-6);
        // Every skip is also reported to the now-playing display as a seek.
        EXPECT_NEAR(nowPlaying_->seeks.back(), s.to, 1e-6);
    }
}

TEST_F(PeekSessionTest, TheStepWrapsAndIsStoredAtOnce)
{
    auto session = open(1);
    struct Change {
        int stored;
        bool up;
        int result;
    };
    // Steps run from 1 to 20 and wrap around. A stored 0 steps up to 6, as it would from the
    // default 5. 20 goes up to 1, 1 goes down to 20, the out-of-range 25 comes down to 19, and 7
    // goes down to 6.
    for (const Change &c : std::vector<Change>{{0, true, 6}, {20, true, 1}, {1, false, 20}, {25, false, 19}, {7, false, 6}}) {
        SCOPED_TRACE(c.stored);
        UserDefaults::shared().setInteger(SettingsKeys::StepSeconds, c.stored);
        session->stepPopoverValueChange(c.up);
        EXPECT_EQ(UserDefaults::shared().integerForKey(SettingsKeys::StepSeconds), c.result);
        EXPECT_EQ(rendered_.steps.back(), c.result);
    }
}

TEST_F(PeekSessionTest, TheSliderPausesWhileHeldAndPlaysFromItsValueOrTheStart)
{
    auto session = open(4);
    ASSERT_TRUE(session->start());
    // Pressing the slider pauses playback and marks the control as held.
    session->playSliderDown();
    EXPECT_TRUE(session->isPlayControl());
    EXPECT_FALSE(session->isPlaying());
    const size_t positions = rendered_.positions.size();
    play(0.5);
    // Half a second passes while the slider is held, yet no position callback arrives.
    EXPECT_EQ(rendered_.positions.size(), positions); // the held slider is not moved under the finger

    // Releasing at the full 4 s duration restarts from 0 instead of leaving the player at the end.
    session->playSliderUp(4.0); // let go at the end: from the start
    EXPECT_FALSE(session->isPlayControl());
    EXPECT_TRUE(session->isPlaying());
    EXPECT_DOUBLE_EQ(session->currentTime(), 0.0);
    session->playSliderDown();
    session->playSliderUp(2.5);
    EXPECT_DOUBLE_EQ(session->currentTime(), 2.5);
}

// The toggle plays or pauses by what the player does; stop pauses where it is.
TEST_F(PeekSessionTest, RemoteCommandsPlayPauseToggleStopAndSkip)
{
    auto session = open(12);
    ASSERT_TRUE(session->start());
    nowPlaying_->deliver(RemoteControlEvent::Pause);
    EXPECT_FALSE(session->isPlaying());
    nowPlaying_->deliver(RemoteControlEvent::TogglePlayPause);
    EXPECT_TRUE(session->isPlaying());
    nowPlaying_->deliver(RemoteControlEvent::TogglePlayPause);
    EXPECT_FALSE(session->isPlaying());
    nowPlaying_->deliver(RemoteControlEvent::Play);
    EXPECT_TRUE(session->isPlaying());
    nowPlaying_->deliver(RemoteControlEvent::Stop);
    EXPECT_FALSE(session->isPlaying());
    nowPlaying_->deliver(RemoteControlEvent::NextTrack);
    // The skip works while stopped: 0 + 5 = 5.
    EXPECT_NEAR(session->currentTime(), 5, 1e-6);
    nowPlaying_->deliver(RemoteControlEvent::Stop);
    EXPECT_FALSE(session->isPlaying());
    EXPECT_NEAR(session->currentTime(), 5, 1e-6);
    // 5 - 5 = 0.
    nowPlaying_->deliver(RemoteControlEvent::PreviousTrack);
    EXPECT_NEAR(session->currentTime(), 0, 1e-6);
}

TEST_F(PeekSessionTest, AtTheEndThePlayButtonShowsAgain)
{
    auto session = open(1);
    ASSERT_TRUE(session->start());
    // Playing past the 1 s length ends playback; the wait continues until the delegate's last
    // playing report is false.
    play(1.5);
    ASSERT_TRUE(test::runLoopUntil([&] { return rendered_.playing.back() == false; }));
    EXPECT_FALSE(session->isPlaying());
}

TEST_F(PeekSessionTest, AFileThatNoLongerOpensLeavesInertControls)
{
    item_ = RecordItem::initWithPath("Gone.wav");
    // The file is never created, so the session cannot open it.
    PeekSession session(item_, dir_.file("Gone.wav"), 2, rendered_, scheduler_);
    EXPECT_FALSE(session.start());
    session.playAction();
    session.plusSecAction();
    session.playSliderUp(1);
    EXPECT_FALSE(session.isPlaying());
    // The controls do nothing: the delegate hears no play state and the time stays at 0.
    EXPECT_TRUE(rendered_.playing.empty());
    EXPECT_EQ(session.currentTime(), 0);
}
