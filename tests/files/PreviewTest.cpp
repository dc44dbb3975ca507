// The preview player over the running list: the peek plays the selected recording at once with
// its waveform, a click pops it to the full player, its actions reach the screen's menu
// dispatcher, and Escape releases it with the list told. The review question asks on the second
// start of playback.
#include "engine/Player.h"
#include "files/PreviewPresenter.h"
#include "platform/core/AppInfo.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/SettingsKeys.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "platform/ui/WaveformView.h"
#include "tests/fakes/FakeNowPlaying.h"
#include "tests/shell/ShellFixture.h"

#include <QTest>

namespace {

class PreviewTest : public ShellTest {
protected:
    void SetUp() override
    {
        sink_ = NullSink::install();
        nowPlaying_ = &FakeNowPlaying::install();
        addRecordings();
        launch();
        root()->navViewWithIndex(1);
        ASSERT_TRUE(test::runLoopUntil([&] { return root()->isLoading() && !files()->current()->hud(); }));
        ASSERT_TRUE(files()->selectFirst());
    }

    PreviewPresenter &presenter() { return files()->previewPresenter(); }

    void screenshot(const std::string &name)
    {
        QDir().mkpath("screenshots");
        window()->grab().save(QString::fromStdString("screenshots/" + name + ".png"));
    }

    std::shared_ptr<NullSink> sink_;
    FakeNowPlaying *nowPlaying_ = nullptr;
};

} // namespace

TEST_F(PreviewTest, PeekPlaysPopsAndReleases)
{
    const RecordItem::Ptr item = files()->current()->currentItem();
    ASSERT_TRUE(item);
    presenter().showPreview(item, 2);
    PlayViewController *peek = presenter().playViewController();
    ASSERT_TRUE(peek);
    ASSERT_TRUE(test::runLoopUntil([&] { return peek->session()->isPlaying(); }));
    EXPECT_EQ(nowPlaying_->receiver(), peek->session());
    EXPECT_FALSE(peek->controlView()->isVisible());
    for (int i = 0; i < 20; ++i) {
        sink_->advance(0.05);
        test::runLoopFor(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return !peek->audioPlot()->peaks().empty(); }));
    screenshot("preview-peek");

    QTest::mouseClick(peek->audioPlot(), Qt::LeftButton);
    EXPECT_TRUE(peek->isFullScreen());
    EXPECT_TRUE(peek->controlView()->isVisible());
    EXPECT_EQ(peek->view()->geometry(), files()->navigator().rootView()->rect());
    EXPECT_EQ(peek->minusSecButton()->text(), "-5s");
    screenshot("preview-pop");

    std::vector<std::pair<int, int>> choices;
    files()->hooks().previewChoice = [&](FileListViewController &, int index, int tag) { choices.emplace_back(index, tag); };
    peek->chooseAction(3);
    ASSERT_TRUE(test::runLoopUntil([&] { return !choices.empty(); }));
    EXPECT_EQ(choices.front(), std::make_pair(3, 2));
    EXPECT_EQ(presenter().playViewController(), nullptr); // the action closed the preview

    presenter().showPreview(item, 2);
    peek = presenter().playViewController();
    ASSERT_TRUE(peek);
    QTest::keyClick(peek->view(), Qt::Key_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return presenter().playViewController() == nullptr; }));
}

// Without a sound output the peek keeps its play button and says why, once while the alert is up
// however often play is asked; with an output back, play plays.
TEST_F(PreviewTest, WithoutASoundOutputThePeekStaysPausedAndSaysWhy)
{
    sink_.reset();
    presenter().showPreview(files()->current()->currentItem(), 2);
    PlayViewController *peek = presenter().playViewController();
    ASSERT_TRUE(peek);
    ASSERT_TRUE(test::runLoopUntil([&] { return peek->session()->hasPlayer(); }));
    nowPlaying_->deliver(RemoteControlEvent::Play);
    QTest::mouseClick(peek->audioPlot(), Qt::LeftButton);
    test::tapCenter(peek->playButton());
    std::vector<AlertView *> shown;
    for (AlertView *alert : window()->findChildren<AlertView *>())
        if (!alert->isDismissed())
            shown.push_back(alert);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->message().toStdString(), LocalizedStrings::format("CanNotPlay", {Player::kNoOutput}));
    EXPECT_FALSE(peek->session()->isPlaying());
    EXPECT_FALSE(peek->playButton()->isHidden());
    EXPECT_EQ(nowPlaying_->playbackState(), NowPlayingState::Paused);

    shown[0]->dismissWithClickedButtonIndex(0);
    sink_ = NullSink::install();
    test::tapCenter(peek->playButton());
    EXPECT_TRUE(peek->session()->isPlaying());
    EXPECT_TRUE(peek->playButton()->isHidden());
    EXPECT_EQ(nowPlaying_->playbackState(), NowPlayingState::Playing);
}

TEST_F(PreviewTest, TheReviewQuestionComesAtTheSecondStartOfPlayback)
{
    UserDefaults::shared().removeObjectForKey(SettingsKeys::IsReviewed);
    presenter().review().setWaitingReview(false);
    presenter().checkReivew();
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(presenter().reviewSheet(), nullptr);
    EXPECT_EQ(UserDefaults::shared().stringForKey(SettingsKeys::IsReviewed), "Waiting");

    presenter().review().setWaitingReview(false); // as after a recording
    presenter().checkReivew();
    ASSERT_TRUE(test::runLoopUntil([&] { return presenter().reviewSheet() != nullptr; }));
    ActionSheet *sheet = presenter().reviewSheet();
    EXPECT_EQ(sheet->tag(), 100);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), ui::text("RateAndReview"));
    screenshot("review-sheet");
    sheet->dismissWithClickedButtonIndex(1, false);
    ASSERT_TRUE(test::runLoopUntil([&] { return presenter().reviewSheet() == nullptr; }));
    EXPECT_EQ(UserDefaults::shared().stringForKey(SettingsKeys::IsReviewed), AppInfo::version());
}
