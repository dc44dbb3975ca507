// Trimming on the file list screen of the launched app: entering trim mode over the playing
// recording, the preview from a moved handle, and TrimAction making the exact range a new
// recording beside the source.
#include "engine/Player.h"
#include "files/FileListActions.h"
#include "platform/audio/WavFile.h"
#include "platform/core/LocalizedStrings.h"
#include "tests/shell/ShellFixture.h"

#include <cmath>

namespace {

class TrimFlowTest : public ShellTest {
protected:
    // The preview plays on a null sink: a position moves only when a test moves the sink's clock.
    std::shared_ptr<NullSink> sink_ = NullSink::install();

    // Launches with the recordings in Documents and selects the first one, its player loaded.
    void launchWith(const std::vector<std::pair<std::string, std::string>> &recordings,
                    const std::string &device = "phone667")
    {
        for (const auto &[name, source] : recordings) {
            const std::string path = Paths::join(RecordManager::documentRoot(), name);
            if (source.empty())
                test::writeFile(path, "");
            else
                ASSERT_TRUE(test::makeMedia(source, {"-ar", "44100", "-ac", "1", "-c:a", "pcm_s16le"}, path));
        }
        launch(device);
        root()->navViewWithIndex(1);
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->isLoading() && !files()->current()->hud(); }));
        ASSERT_TRUE(files()->selectFirst());
        files()->current()->session().playback().playWithPath(files()->currentItem(), false);
    }

    TrimMode &trim() { return files()->actions().trimMode(); }
};

TEST_F(TrimFlowTest, TrimActionMakesTheExactRangeANewRecording)
{
    launchWith({{"Noise.wav", "anoisesrc=d=10:c=white:seed=7:a=0.4"}});
    ASSERT_NEAR(files()->currentPlayer()->duration(), 10, 0.001);
    trim().trim();
    ASSERT_TRUE(trim().isTrimming());
    EXPECT_TRUE(files()->bar().bottomView()->isHidden());
    EXPECT_EQ(trim().panel().view()->parentWidget(), files()->bar().trimContainer());

    // Handles at 20 % and 70 %; the preview starts from the moved start.
    ZelTrimControl *control = trim().panel().trimControl();
    control->setRightValue(7);
    control->setLeftValue(2);
    trim().trimViewControllerValueDidiChange(&trim().panel(), true, false);
    EXPECT_NEAR(files()->currentPlayer()->currentTime(), 2, 0.05);
    EXPECT_FALSE(files()->current()->session().playback().paused());

    QDir().mkpath("screenshots");
    window()->grab().save("screenshots/trim-mode.png");

    // The trim runs on the screen's one runner, the menus' runner.
    std::vector<jobprogress::Outcome> ended;
    QObject::connect(&files()->actions().runner(), &EditJobRunner::jobEnded,
                     [&](jobprogress::Outcome outcome) { ended.push_back(outcome); });
    test::tapCenter(trim().panel().doneButton());
    const std::string result = Paths::join(RecordManager::documentRoot(), "Noise~" + localized("Trim") + ".wav");
    ASSERT_TRUE(test::runLoopUntil([&] { return !trim().isTrimming(); }, std::chrono::seconds(60)));
    std::vector<int16_t> source, trimmed;
    std::string error;
    ASSERT_TRUE(WavFile::read(Paths::join(RecordManager::documentRoot(), "Noise.wav"), 44100, source, &error)) << error;
    ASSERT_TRUE(WavFile::read(result, 44100, trimmed, &error)) << error;
    ASSERT_EQ(trimmed.size(), size_t(5 * 44100));
    EXPECT_TRUE(std::equal(trimmed.begin(), trimmed.end(), source.begin() + 2 * 44100));
    EXPECT_TRUE(files()->bar().bottomView()->isVisible());
    ASSERT_TRUE(test::runLoopUntil([&] { return !ended.empty(); }));
    EXPECT_EQ(ended, std::vector<jobprogress::Outcome>{jobprogress::Outcome::Completed});
    EXPECT_EQ(files()->currentItem()->fullPath(), result);
}

TEST_F(TrimFlowTest, SkipButtonsMoveTheHandlesInTrimModeAndCancelRestoresTheBar)
{
    launchWith({{"Tone.wav", "sine=frequency=300:duration=10"}});
    const QRect skipFrame = files()->bar().minusSecButton()->geometry();
    QWidget *skipParent = files()->bar().minusSecButton()->parentWidget();
    trim().trim();
    ASSERT_EQ(files()->stepSeconds(), 5);
    // Skip forward: the start 5 s later, playing from it.
    files()->bar().plusSecAction();
    EXPECT_NEAR(trim().panel().startTime(), 5, 1e-9);
    EXPECT_NEAR(files()->currentPlayer()->currentTime(), 5, 0.05);
    // Skip back: the end 5 s earlier, held 9 percent after the start; playing from the later of
    // the end less the step and the start.
    files()->bar().minusSecAction();
    EXPECT_NEAR(trim().panel().endTime(), 5.9, 1e-9);
    EXPECT_NEAR(files()->currentPlayer()->currentTime(), 5, 0.05);

    test::tapCenter(trim().panel().cancelButton());
    EXPECT_FALSE(trim().isTrimming());
    EXPECT_FALSE(files()->bar().bottomView()->isHidden());
    EXPECT_EQ(files()->bar().minusSecButton()->parentWidget(), skipParent);
    EXPECT_EQ(files()->bar().minusSecButton()->geometry(), skipFrame);
    EXPECT_EQ(trim().panel().startTime(), 0);
    EXPECT_NEAR(trim().panel().endTime(), 10, 0.001);
}

// In trim mode play ends at the end handle and goes back to the start handle; with loop on it
// plays again from there.
TEST_F(TrimFlowTest, PlayStopsAtTheEndHandleAndLoopsFromTheStartHandle)
{
    launchWith({{"Tone.wav", "sine=frequency=300:duration=10"}});
    trim().trim();
    ZelTrimControl *control = trim().panel().trimControl();
    control->setRightValue(4);
    control->setLeftValue(2);
    FileListPlayback &list = files()->current()->session().playback();
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        list.setLoop(loop);
        list.resetPlaying();
        ASSERT_NEAR(files()->currentPlayer()->currentTime(), 2, 0.01);
        list.startPlay();
        // The sink plays on; the list's tick sees the end.
        double last = files()->currentPlayer()->currentTime();
        bool wrapped = false;
        ASSERT_TRUE(test::runLoopUntil([&] {
            sink_->advance(0.05);
            const double now = files()->currentPlayer()->currentTime();
            wrapped = wrapped || now < last - 0.5;
            last = now;
            return loop ? wrapped : list.paused();
        }));
        EXPECT_NEAR(files()->currentPlayer()->currentTime(), 2, 0.2);
        EXPECT_NEAR(trim().panel().currentTime(), 2, 0.2);
        EXPECT_EQ(list.paused(), !loop);
        list.pausePlay();
    }
}

// The pad's window, pages side by side, made wider and narrower again while trimming: the panel
// takes the list page's width each time, with the bar's controls in it where the bar has them.
TEST_F(TrimFlowTest, TrimModeIsLaidOutAgainForTheScreensWidth)
{
    launchWith({{"Tone.wav", "sine=frequency=300:duration=10"}}, "pad");
    trim().trim();
    ASSERT_TRUE(trim().isTrimming());
    for (const QSize size : {QSize(1024, 768), QSize(1200, 768), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        window()->resize(size);
        test::runLoopFor(std::chrono::milliseconds(20));
        const int w = files()->view()->width();
        ASSERT_EQ(w, size.width() / 2);
        TrimViewController &panel = trim().panel();
        EXPECT_EQ(panel.view()->geometry(), QRect(0, 0, w, 109));
        EXPECT_EQ(panel.trimControl()->geometry(), QRect(13, 6, w - 26, 28));
        EXPECT_EQ(panel.cancelButton()->geometry().topLeft(), QPoint(10, 44));
        EXPECT_EQ(panel.doneButton()->geometry().x(), w - 142);
        for (Button *control : {files()->bar().playButton(), files()->bar().minusSecButton(), files()->bar().loopButton()}) {
            EXPECT_EQ(control->parentWidget(), panel.view());
            EXPECT_TRUE(control->isVisibleTo(panel.view()));
        }
        EXPECT_EQ(files()->bar().playButton()->geometry(), QRect(w / 2 - 22, 48, 44, 44));
    }
    QDir().mkpath("screenshots");
    window()->grab().save("screenshots/trim-mode-pad.png");
    trim().cancelTrim();
    EXPECT_EQ(files()->bar().playButton()->parentWidget(), files()->bar().bottomView());
}

TEST_F(TrimFlowTest, AnEmptyRecordingNeverEntersTrimMode)
{
    launchWith({{"Empty.wav", ""}});
    trim().trim();
    EXPECT_FALSE(trim().isTrimming());
    EXPECT_FALSE(files()->bar().bottomView()->isHidden());
}

} // namespace
