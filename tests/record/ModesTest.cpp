// The record screen's modes, the format sheet, the scheduled window, the quick actions and the
// rotate button.
#include "RecordFixture.h"

#include "platform/audio/AudioSession.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/ExactDuration.h"
#include "platform/ui/PagingView.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TimePicker.h"
#include "platform/ui/TipPopover.h"
#include "store/RecordManager.h"
#include "tests/fakes/AudioSessionCalls.h"

#include <QDateTime>

namespace {

double now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

class ModesTest : public RecordTest {
protected:
    void openSettings()
    {
        test::tapCenter(record()->settingsButton());
        ASSERT_TRUE(record()->settingsBar()->isVisible());
    }

    // Taps a button, waits for its sheet and taps the choice of the index.
    void choose(Button *button, RecordViewController::SheetTag tag, int index)
    {
        test::tapCenter(button);
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->sheet() && record()->sheet()->isShown(); }));
        ASSERT_EQ(record()->sheet()->tag(), tag);
        test::tapCenter(record()->sheet()->buttonAtIndex(index));
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->sheet() == nullptr; }));
    }
};

TEST_F(ModesTest, ModeButtonsToggleTheirTagsAndTheExclusiveModesExcludeEachOther)
{
    launch();
    openSettings();
    test::tapCenter(record()->appButton());
    EXPECT_TRUE(record()->isApp());
    EXPECT_EQ(record()->appButton()->imageName(), "AppOn.png");
    EXPECT_EQ(record()->recordOrPauseButton()->imageName(), "AppRecord.png");
    EXPECT_TRUE(test::runLoopUntil([&] { return record()->appButton()->window()->findChild<TipPopover *>(); }));

    choose(record()->smartButton(), RecordViewController::SmartSheet, 1);
    EXPECT_TRUE(record()->isSmart());
    EXPECT_EQ(record()->noiseValue(), 0.1f);
    choose(record()->inputGainButton(), RecordViewController::GainSheet, 2);
    EXPECT_EQ(record()->inputGainButton()->tag(), 1);
    EXPECT_EQ(Recorder::inputGain(), 4.0f);

    // Scheduled replaces with-other-app; smart and gain stay on.
    test::tapCenter(record()->timingButton());
    EXPECT_TRUE(record()->timing());
    EXPECT_FALSE(record()->isApp());
    EXPECT_EQ(record()->appButton()->imageName(), "AppOff.png");
    EXPECT_EQ(record()->timingButton()->imageName(), "Untimed.png");
    EXPECT_EQ(record()->recordOrPauseButton()->imageName(), "Timing.png");
    EXPECT_TRUE(record()->isSmart());
    EXPECT_EQ(record()->inputGainButton()->tag(), 1);

    test::tapCenter(record()->timingButton());
    EXPECT_FALSE(record()->timing());
    EXPECT_EQ(record()->recordOrPauseButton()->imageName(), "Record.png");
    test::tapCenter(record()->smartButton());
    EXPECT_FALSE(record()->isSmart());
    test::tapCenter(record()->inputGainButton());
    EXPECT_EQ(record()->inputGainButton()->tag(), 0);
    EXPECT_EQ(Recorder::inputGain(), 1.0f);

    // Cancel and the programmatic dismissal choose nothing.
    test::tapCenter(record()->smartButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->sheet() != nullptr; }));
    record()->hiddenActionSheet();
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->sheet() == nullptr; }));
    EXPECT_FALSE(record()->isSmart());
}

TEST_F(ModesTest, TheFormatSheetStoresTheChoiceAndTheNextRecordingUsesIt)
{
    launch();
    EXPECT_EQ(record()->formatButton()->title(), "MP3");
    openSettings();
    choose(record()->formatButton(), RecordViewController::FormatSheet, 6);
    EXPECT_EQ(UserDefaults::shared().stringForKey(SettingsKeys::RecordingFormat), "WAV");
    EXPECT_EQ(record()->formatButton()->title(), "WAV");
    test::tapCenter(record()->settingsButton());
    startRecording();
    test::runLoopFor(std::chrono::milliseconds(200));
    stopRecording();
    const auto names = documents();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(Paths::extension(names[0]), "wav");
}

// The format sheet shows the formats as equals, in their order, none red; the current one
// carries the check mark, whichever it is.
TEST_F(ModesTest, TheFormatSheetMarksTheCurrentFormatOnly)
{
    launch();
    openSettings();
    const QStringList order{"MP3", "AAC", "MP4", "M4A", "CAF", "AIFF", "WAV", "AMR"};
    for (const auto &[choice, current] : std::vector<std::pair<int, QString>>{{7, "AMR"}, {0, "MP3"}, {3, "M4A"}}) {
        choose(record()->formatButton(), RecordViewController::FormatSheet, choice);
        ASSERT_EQ(record()->formatButton()->title(), current);
        test::tapCenter(record()->formatButton());
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->sheet() && record()->sheet()->isShown(); }));
        ActionSheet *sheet = record()->sheet();
        EXPECT_EQ(sheet->destructiveButtonIndex(), -1) << current.toStdString();
        for (int i = 0; i < int(order.size()); ++i)
            EXPECT_EQ(sheet->buttonTitleAtIndex(i), (order[i] == current ? QString("\u2713 ") : QString()) + order[i])
                << current.toStdString();
        test::screenshot(window(), "format-sheet-" + current.toStdString());
        test::tapCenter(sheet->buttonAtIndex(sheet->cancelButtonIndex()));
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->sheet() == nullptr; }));
    }
}

TEST_F(ModesTest, SmartAndGainReachTheRecorder)
{
    launch();
    // A quiet input (peak 0.02, 0.06 with the gain): under the 0.1 threshold nothing is written.
    AudioInputQueue::setFactory(
        [] { return std::make_unique<SyntheticInput>(SyntheticInput::tone(440, 0.02)); });
    record()->smartWithNoise(0.1f);
    record()->inputGainWithValue(3.0f);
    AudioSessionCalls sessionCalls;
    startRecording();
    test::runLoopFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(record()->currentTime(), 0) << "the gate stays closed";
    const auto calls = sessionCalls.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "inputGain 3"), calls.end());
    stopRecording();
}

TEST_F(ModesTest, AScheduledRecordingCountsDownRecordsInsideItsWindowAndEndsByItself)
{
    UserDefaults::shared().setString(SettingsKeys::RecordingFormat, "WAV");
    launch();
    auto clock = std::make_shared<VirtualClock>();
    AudioInputQueue::setFactory(
        [clock] { return std::make_unique<SyntheticInput>(SyntheticInput::tone(440, 0.5), clock); });
    openSettings();
    test::tapCenter(record()->timingButton());
    test::tapCenter(record()->recordOrPauseButton());

    TimePicker *start = record()->datePikerStart();
    ASSERT_TRUE(test::runLoopUntil([&] { return start->isVisible(); }));
    EXPECT_NEAR(start->maximumDate() - start->minimumDate(), 10800, 1);
    // The wait is counted on the input's clock from the start, and every real second the steps
    // up to the start take (many on a busy machine) comes off it: the begin lies far enough
    // ahead that the first check always falls inside the wait.
    const double lead = 60;
    const double begin = now() + lead;
    start->setDate(begin);
    test::tapCenter(start->confirmButton());
    TimePicker *end = record()->datePikerEnd();
    ASSERT_TRUE(end->isVisible());
    EXPECT_NEAR(end->minimumDate(), start->date() + 300, 0.01);
    EXPECT_NEAR(end->maximumDate(), start->minimumDate() + 18000, 0.01);
    test::tapCenter(end->confirmButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->isRecording(); }));
    EXPECT_FALSE(end->isVisible());

    // Waiting: a negative time in yellow.
    clock->advance(1.0);
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_LT(record()->currentTime(), 0);
    EXPECT_EQ(record()->timeLable()->textColor(), QColor(Qt::yellow));

    // The window ends 300 s after its begin and the recording ends by itself. The recorder takes
    // whole 1 s buffers from the one that reaches the begin on, so at least the first second of
    // the lead + 300.5 s captured is not in the file.
    clock->advance(lead + 300.5 - 1.0);
    ASSERT_TRUE(test::runLoopUntil([&] { return !record()->isRecording() && root()->currentIndex() == 1; }));
    const auto names = documents();
    ASSERT_EQ(names.size(), 1u);
    const double recorded = ExactDuration::of(Paths::join(Paths::documents(), names[0]));
    EXPECT_GT(recorded, 299.5);
    EXPECT_LT(recorded, 301.51);
}

TEST_F(ModesTest, ACancelledTimePickerLeavesTheModeOnAndStartsNothing)
{
    launch();
    record()->recordAtScheduledTime();
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->datePikerStart()->isVisible(); }));
    record()->recordWithNowPlaying();
    EXPECT_FALSE(record()->isApp()) << "a quick action waits while the picker is open";
    test::tapCenter(record()->datePikerStart()->cancelButton());
    EXPECT_TRUE(record()->timing());
    EXPECT_FALSE(record()->isRecording());
    // The next tap opens the picker again.
    test::tapCenter(record()->recordOrPauseButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->datePikerStart()->isVisible(); }));
}

TEST_F(ModesTest, QuickActionsAreIgnoredWhileRecording)
{
    launch();
    startRecording();
    for (auto action : {&RecordPage::recordWithNowPlaying, &RecordPage::recordOnlyWhenSpeaking,
                        &RecordPage::recordWithIncreaseVolume, &RecordPage::recordAtScheduledTime})
        (root()->recordPage().*action)();
    EXPECT_FALSE(record()->isApp());
    EXPECT_FALSE(record()->isSmart());
    EXPECT_EQ(record()->inputGainButton()->tag(), 0);
    EXPECT_FALSE(record()->timing());
    EXPECT_FALSE(record()->datePikerStart()->isVisible());
    stopRecording();
    EXPECT_EQ(documents().size(), 1u);
}

// From the list page the quick action pages back to the record page; the scheduled start's picker
// it opens meanwhile stays up when the page arrives. The page move runs at its real speed here.
TEST_F(ModesTest, QuickActionFourFromTheListPageShowsTheStartPicker)
{
    launch();
    root()->navViewWithIndex(1);
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
    Animation::setDurationScale(1);
    Application::shared().performShortcutItem("four");
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->scrollView()->contentOffset() == QPoint(0, 0); }));
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->datePikerStart()->isVisible(); }));
    EXPECT_TRUE(record()->timing());
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(record()->datePikerStart()->isVisible());
}

TEST_F(ModesTest, TheRotateButtonReplacesTheRootControllerWhileTimersArePending)
{
    launch("pad");
    ASSERT_NE(record()->roateButton(), nullptr);
    RootViewController *old = root();
    openSettings();
    test::tapCenter(record()->appButton()); // a tip on screen
    test::tapCenter(record()->roateButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return root() != old; }));
    EXPECT_EQ(UserDefaults::shared().stringForKey(SettingsKeys::SupportOrientation), "Portrait");
    test::runLoopFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(record()->isApp()) << "a new screen starts with every mode off";
    EXPECT_TRUE(root()->isPortrait());
}

TEST_F(ModesTest, TheLockButtonOpensThePasscodeEditorAndShowsTheStoredState)
{
    launch();
    openSettings();
    EXPECT_EQ(record()->lockButton()->imageName(), "Unlocked.png");
    int opened = 0;
    record()->setPasscodeEditorHook([&] {
        ++opened;
        UserDefaults::shared().setString(SettingsKeys::SavedPassword, "stored");
        record()->passwordDidChange();
    });
    test::tapCenter(record()->lockButton());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(record()->lockButton()->imageName(), "Locked.png");

    UserDefaults::shared().setString(SettingsKeys::SavedPassword, "");
    record()->passwordDidChange();
    EXPECT_EQ(record()->lockButton()->imageName(), "Unlocked.png");
}
