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
#include "platform/ui/ButtonGestures.h"
#include "platform/ui/Button.h"
#include "platform/ui/ValueBubble.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "platform/ui/WaveformView.h"
#include "tests/fakes/FakeNowPlaying.h"
#include "tests/fakes/FakeWatchSession.h"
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
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
        ASSERT_TRUE(files()->selectFirst());
    }

    PreviewPresenter &presenter() { return files()->previewPresenter(); }

    std::shared_ptr<NullSink> sink_;
    FakeNowPlaying *nowPlaying_ = nullptr;
};

} // namespace

TEST_F(PreviewTest, PeekPlaysPopsAndReleases)
{
    const RecordItem::Ptr item = files()->current()->session().currentItem();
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
    test::screenshot(window(), "preview-peek");

    QTest::mouseClick(peek->audioPlot(), Qt::LeftButton);
    EXPECT_TRUE(peek->isFullScreen());
    EXPECT_TRUE(peek->controlView()->isVisible());
    EXPECT_EQ(peek->view()->geometry(), files()->navigator().rootView()->rect());
    EXPECT_EQ(peek->minusSecButton()->text(), "-5s");
    test::screenshot(window(), "preview-pop");

    std::vector<std::pair<int, int>> choices;
    files()->hooks().processWithTag = [&](FileListViewController &, int tag, int index) {
        choices.emplace_back(index, tag);
    };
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
    presenter().showPreview(files()->current()->session().currentItem(), 2);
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
    EXPECT_EQ(shown[0]->message().toStdString(),
              LocalizedStrings::format("CanNotPlay", {files()->current()->session().currentItem()->displayFilemame(), Player::kNoOutput}));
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
    const auto play = [&] {
        files()->bar().pauseAction();
        test::tapCenter(files()->bar().playButton());
    };
    play();
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(presenter().reviewSheet(), nullptr);
    EXPECT_EQ(UserDefaults::shared().stringForKey(SettingsKeys::IsReviewed), "Waiting");

    presenter().review().setWaitingReview(false); // as after a recording
    play();
    ASSERT_TRUE(test::runLoopUntil([&] { return presenter().reviewSheet() != nullptr; }));
    ActionSheet *sheet = presenter().reviewSheet();
    EXPECT_EQ(sheet->tag(), 100);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), ui::text("RateAndReview"));
    test::screenshot(window(), "review-sheet");
    // A rotation closes it without an answer: the question stays pending.
    files()->hiddenActionSheet();
    ASSERT_TRUE(test::runLoopUntil([&] { return presenter().reviewSheet() == nullptr; }));
    EXPECT_EQ(UserDefaults::shared().stringForKey(SettingsKeys::IsReviewed), "Waiting");

    play();
    ASSERT_TRUE(test::runLoopUntil([&] { return presenter().reviewSheet() != nullptr; }));
    presenter().reviewSheet()->dismissWithClickedButtonIndex(1, false);
    ASSERT_TRUE(test::runLoopUntil([&] { return presenter().reviewSheet() == nullptr; }));
    EXPECT_EQ(UserDefaults::shared().stringForKey(SettingsKeys::IsReviewed), AppInfo::version());
}

// The list's "Preview" entry opens the preview with the file menu's share tag (the watch's
// entry while a watch is reachable), and the list counts as playing while the preview is open.
TEST_F(PreviewTest, ThePreviewFromTheListOffersTheWatchAndCountsAsPlaying)
{
    FakeWatchSession &watch = FakeWatchSession::install();
    FileListTableViewController *list = files()->current();
    const IndexPath row = list->tableView()->indexPathForSelectedRow();
    for (const bool reachable : {false, true}) {
        SCOPED_TRACE(reachable);
        watch.reachable = reachable;
        list->previewRowAtIndexPath(row);
        PlayViewController *peek = presenter().playViewController();
        ASSERT_TRUE(peek);
        EXPECT_EQ(peek->tag(), reachable ? 20 : 2);
        ASSERT_TRUE(test::runLoopUntil([&] { return peek->session()->isPlaying(); }));
        EXPECT_TRUE(list->session().playback().isPlaying());
        EXPECT_FALSE(list->session().playback().paused());
        EXPECT_FALSE(files()->paused()) << "the watch hears the preview playing";
        presenter().releasePreview();
        EXPECT_TRUE(list->session().playback().paused());
    }
    WatchSession::setShared(nullptr);
}

// The peek's frames before and after the pop, in the peek's own coordinates (W x H; s the status
// strip, 20; F full screen): title (0, F ? s : 0, W, 44); controls (0, H - 166, W, 166);
// waveform below the title down to the controls or the bottom; in the controls the slider, play
// and pause in the middle, the skips 50 to either side, the times beside them, a hairline and
// Done at the bottom.
TEST_F(PreviewTest, ThePeekAndThePoppedPlayerAreLaidOutByTheTable)
{
    presenter().showPreview(files()->current()->session().currentItem(), 2);
    PlayViewController *peek = presenter().playViewController();
    ASSERT_TRUE(peek);
    const int w = peek->view()->width(), h = peek->view()->height();
    EXPECT_EQ(peek->titleView()->geometry(), QRect(0, 0, w, 44));
    EXPECT_EQ(peek->audioPlot()->geometry(), QRect(0, 44, w, h - 44));
    EXPECT_FALSE(peek->controlView()->isVisible());

    presenter().popPreview();
    const double W = peek->view()->width(), H = peek->view()->height();
    const double slider = peek->playSlider()->height();
    const double playY = (166 - 66 - slider) / 2 - 22 + slider;
    struct Frame {
        QWidget *view;
        QRectF frame;
    };
    for (const Frame &f : {Frame{peek->titleView(), {0, 20, W, 44}},
                           Frame{peek->audioPlot(), {0, 64, W, H - 44 - 20 - 166}},
                           Frame{peek->controlView(), {0, H - 166, W, 166}},
                           Frame{peek->playSlider(), {6, 6, W - 12, slider}},
                           Frame{peek->playButton(), {W / 2 - 22, playY, 44, 44}},
                           Frame{peek->pauseButton(), {W / 2 - 22, playY, 44, 44}},
                           Frame{peek->minusSecButton(), {W / 2 - 72, playY, 44, 44}},
                           Frame{peek->plusSecButton(), {W / 2 + 28, playY, 44, 44}},
                           Frame{peek->timeLeftLabel(), {W / 2 - 148, playY, 60, 44}},
                           Frame{peek->timeRightLabel(), {W / 2 + 88, playY, 60, 44}},
                           Frame{peek->doneButton(), {0, 100, W, 66}}}) {
        EXPECT_EQ(f.view->geometry(), ui::pixelRect(f.frame)) << f.view->metaObject()->className();
    }
    EXPECT_TRUE(peek->controlView()->isVisible());
    test::screenshot(window(), "preview-layout");
}

// The popped player's skip buttons change the step: a sideways swipe down or up, a long press up
// once when it begins and once per move, with the step in a bubble over the button until the
// release; the list's bar shows the new step.
TEST_F(PreviewTest, ThePeeksSkipButtonsChangeTheStepWithSwipesAndALongPress)
{
    presenter().showPreview(files()->current()->session().currentItem(), 2);
    PlayViewController *peek = presenter().playViewController();
    ASSERT_TRUE(peek);
    presenter().popPreview();
    ButtonGestures::setPressSeconds(0);
    const auto centre = [&](QWidget *view) { return view->mapTo(window(), view->rect().center()); };
    struct Case {
        Button *button;
        int from;
        QPoint move;
        int to;
    };
    for (const Case &c : {Case{peek->minusSecButton(), 7, {50, 0}, 8}, Case{peek->plusSecButton(), 7, {-50, 0}, 6},
                          Case{peek->plusSecButton(), 20, {50, 0}, 1}, Case{peek->minusSecButton(), 1, {-50, 0}, 20}}) {
        SCOPED_TRACE(c.from);
        peek->session()->setStepSeconds(c.from);
        test::drag(window(), centre(c.button), centre(c.button) + c.move);
        EXPECT_EQ(peek->session()->stepSeconds(), c.to);
        EXPECT_EQ(peek->minusSecButton()->title(), QString("-%1s").arg(c.to));
        EXPECT_EQ(files()->bar().minusSecButton()->title(), QString("-%1s").arg(c.to)) << "the bar follows";
    }

    peek->session()->setStepSeconds(5);
    Button *plus = peek->plusSecButton();
    QTest::mousePress(plus, Qt::LeftButton, {}, plus->rect().center());
    test::runLoopFor(std::chrono::milliseconds(20));
    ASSERT_TRUE(peek->stepPopover());
    EXPECT_EQ(peek->stepPopover()->text(), "+6s");
    EXPECT_EQ(peek->stepPopover()->geometry(), QRect(plus->x(), plus->y() - 32, plus->width(), 32));
    QTest::mouseMove(plus, plus->rect().center() + QPoint(0, -12));
    EXPECT_EQ(peek->stepPopover()->text(), "+7s");
    QTest::mouseRelease(plus, Qt::LeftButton, {}, plus->rect().center() + QPoint(0, -12));
    EXPECT_FALSE(peek->stepPopover());
    EXPECT_EQ(peek->session()->stepSeconds(), 7);
    ButtonGestures::setPressSeconds(0.5);
}

// The review check runs at a start of playback from the play button and from a row's icon: the
// first start in a version only waits, a later one (after a recording) asks.
TEST_F(PreviewTest, ThePlayButtonAndARowsIconRunTheReviewCheck)
{
    UserDefaults::shared().removeObjectForKey(SettingsKeys::IsReviewed);
    presenter().review().setWaitingReview(false);
    test::tapCenter(files()->bar().playButton());
    EXPECT_FALSE(files()->paused());
    test::runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(presenter().reviewSheet(), nullptr);
    EXPECT_EQ(UserDefaults::shared().stringForKey(SettingsKeys::IsReviewed), "Waiting");
    files()->bar().pauseAction();

    presenter().review().setWaitingReview(false); // as after a recording
    files()->current()->imageTappedAtIndexPath({0, 1});
    EXPECT_FALSE(files()->paused());
    ASSERT_TRUE(test::runLoopUntil([&] { return presenter().reviewSheet() != nullptr; }));
    presenter().reviewSheet()->dismissWithClickedButtonIndex(2, false);
    ASSERT_TRUE(test::runLoopUntil([&] { return presenter().reviewSheet() == nullptr; }));
    EXPECT_EQ(UserDefaults::shared().stringForKey(SettingsKeys::IsReviewed), "Waiting") << "Continue asks again later";
}
