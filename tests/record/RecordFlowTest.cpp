// The record screen end to end through its widgets: start, pause, resume, stop, the store and
// the file list. The flow's rules are tabled on the headless session (RecordSessionTest).
#include "RecordFixture.h"

#include "common/Helper.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/SettingsKeys.h"
#include "platform/media/ExactDuration.h"
#include "platform/services/MicrophonePermission.h"
#include "platform/ui/AlertView.h"
#include "record/RecordSession.h"
#include "store/RecordManager.h"
#include "tests/fakes/MissingInput.h"

#include <QDate>
#include <QDir>
#include <QTimer>
#include <QtTest/QTest>

namespace {

// Saves a grab of the window as a PNG in a screenshots folder under the working directory. A
// failed save marks the test failed and names the path, but the test goes on.
void saveScreenshot(QWidget *window, const QString &name)
{
    // mkpath also succeeds when the folder already exists, so repeated runs and several tests can
    // share it.
    QDir().mkpath("screenshots");
    const QString path = "screenshots/" + name + ".png";
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
}

} // namespace

// Takes one recording through start, pause, resume and stop. The file in Documents, the store's
// first child, the unread marks and the list's selected player must then all agree on that one
// recording.
TEST_F(RecordTest, ARecordingPausedAndResumedIsOneFileListedFirstAndUnread)
{
    launch();
    // The idle label holds the helper's text for zero. The label must show the same text again
    // after the stop.
    EXPECT_EQ(record()->timeLable()->text(), QString::fromStdString(Helper::shared().displayTime(0)));
    startRecording();
    EXPECT_EQ(record()->recordOrPauseButton()->imageName(), "Pause.png");
    EXPECT_EQ(record()->listOrStopButton()->imageName(), "Stop.png");
    EXPECT_TRUE(record()->levelMeterView()->isVisible());
    EXPECT_TRUE(record()->settingsButton()->isHidden());

    // The meters and the time label move while recording.
    const QString before = record()->timeLable()->text();
    // Waits for the text to change rather than for a value, because the time format belongs to
    // Helper.
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->timeLable()->text() != before; }));
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->levelMeterPeakPower()->value() > 0.3f; }));
    EXPECT_GT(record()->levelMeterAveragePower()->value(), 0.1f);
    EXPECT_EQ(record()->microAlpha(), 0.5) << "the microphone blinks at the first tick";
    saveScreenshot(window(), "record-phone667");

    // Paused: the gauges show 0 and nothing moves.
    test::tapCenter(record()->recordOrPauseButton());
    EXPECT_TRUE(record()->pasued());
    EXPECT_EQ(record()->recordOrPauseButton()->tag(), 0);
    EXPECT_EQ(record()->recordOrPauseButton()->imageName(), "Record.png");
    EXPECT_EQ(record()->levelMeterPeakPower()->value(), 0);
    // The time at the pause is the lower bound for what follows. The resume must add more than 0.2
    // s, and the file and the player must both last longer than pausedAt + 0.1. That shows the
    // parts before and after the pause ended up in one file.
    const double pausedAt = record()->currentTime();

    // Resumed, then stopped.
    test::tapCenter(record()->recordOrPauseButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return !record()->pasued(); }));
    // Waits on the recorder's own time rather than on wall time, so a slow machine only makes the
    // wait longer.
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->currentTime() > pausedAt + 0.2; }));
    ASSERT_TRUE(test::runLoopUntil([&] { return ui::touchesEnabled(record()->listOrStopButton()); }));
    stopRecording();

    const auto names = documents();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(Paths::extension(names[0]), "mp3");
    // Only the year is looked for in the name, which is enough to show the name comes from the
    // current date.
    EXPECT_NE(names[0].find(std::to_string(QDate::currentDate().year())), std::string::npos)
        << names[0] << " is named from the date and time";
    EXPECT_GT(ExactDuration::of(Paths::join(Paths::documents(), names[0])), pausedAt + 0.1);
    // With a single name in Documents, the store's first child must be that same file.
    const auto first = RecordManager::shared().localRoot()->children().front();
    EXPECT_EQ(first->filename(), names[0]);
    const auto marks = RecordManager::shared().readDict();
    EXPECT_TRUE(marks.contains(first->key())) << "a new recording is unread";
    // The list shows it first and selects it, with a player prepared and paused at its start.
    ASSERT_TRUE(test::runLoopUntil([&] { return files()->currentItem() == first; }));
    ASSERT_NE(files()->currentPlayer(), nullptr);
    EXPECT_GT(files()->currentPlayerDuration(), pausedAt + 0.1);
    EXPECT_TRUE(files()->paused());
    EXPECT_EQ(record()->recordOrPauseButton()->tag(), 0);
    EXPECT_EQ(record()->listOrStopButton()->tag(), 0);
    EXPECT_FALSE(record()->levelMeterView()->isVisible());
    EXPECT_FALSE(record()->settingsButton()->isHidden());
    EXPECT_EQ(record()->timeLable()->text(), QString::fromStdString(Helper::shared().displayTime(0)));
    // After the stop the temporary folder must hold nothing, so the recording leaves nothing
    // behind there.
    EXPECT_TRUE(FileOps::listDirectory(Paths::temporary()).empty());
}

// The pad is set to landscape before launch, so the record view and the list start side by side.
TEST_F(RecordTest, ThePadRecordsSideBySideWithTheList)
{
    UserDefaults::shared().setString(SettingsKeys::SupportOrientation, "Landscape");
    launch("pad");
    ASSERT_FALSE(root()->isPortrait());
    startRecording();
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->levelMeterPeakPower()->value() > 0.3f; }));
    // The record view is 512 wide here and the meter fills it. 128 bars over 512 points makes one
    // bar per 4 points.
    EXPECT_EQ(record()->view()->width(), 512);
    EXPECT_EQ(record()->levelMeterView()->width(), 512);
    EXPECT_EQ(record()->levelMeterPeakPower()->numberOfBars(), 128);
    saveScreenshot(window(), "record-pad");
    stopRecording();
    EXPECT_EQ(documents().size(), 1u);
    EXPECT_FALSE(record()->listOrStopButton()->isEnabled()) << "List stays disabled side by side";
}

TEST_F(RecordTest, WithoutAnInputTheAlertShowsAndNothingIsAdded)
{
    launch();
    // launch installs the tone input, so the missing input is swapped in after launch. Only the
    // recorder created by the tap below gets it.
    AudioInputQueue::setFactory([] { return std::make_unique<MissingInput>(); });
    test::tapCenter(record()->recordOrPauseButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->alert() != nullptr; }));
    EXPECT_EQ(record()->alert()->message().toStdString(), localized("CouldNotStartRecording"));
    EXPECT_FALSE(record()->isRecording());
    EXPECT_EQ(record()->recordOrPauseButton()->tag(), 0);
    EXPECT_EQ(record()->listOrStopButton()->tag(), 0);
    // Touches enabled and the settings button visible show the screen is back to idle, so another
    // tap can try again.
    EXPECT_TRUE(ui::touchesEnabled(record()->recordOrPauseButton()));
    EXPECT_FALSE(record()->settingsButton()->isHidden());
    EXPECT_TRUE(documents().empty());
    EXPECT_TRUE(RecordManager::shared().localRoot()->children().empty());
    EXPECT_EQ(root()->currentIndex(), 0);
}

TEST_F(RecordTest, RefusedPermissionAlertsAndStaysIdle)
{
    // The responder is set before launch and answers no at once, so the first tap leads straight
    // to the permission alert.
    MicrophonePermission::setResponder([](MicrophonePermission::Answer answer) { answer(false); });
    launch();
    test::tapCenter(record()->recordOrPauseButton());
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->alert() != nullptr; }));
    EXPECT_EQ(record()->alert()->message().toStdString(), localized("EnableMicrophoneAccess"));
    EXPECT_FALSE(record()->isRecording());
    EXPECT_EQ(record()->recordOrPauseButton()->imageName(), "Record.png");
}

// Swipes from two points on the record view. The first is 30 points above the bottom edge, over
// the bottom bar, and must not page. The second is 100 points from the top and must page to the
// list.
TEST_F(RecordTest, ASwipeLeftAboveTheBottomBarPagesToTheListOnlyWhenIdle)
{
    launch();
    QWidget *view = record()->view();
    // A press, a move and a release 120 points to the left, on the view that takes the press.
    auto swipe = [&](QPoint from) {
        QWidget *window = view->window();
        // childAt finds the deepest widget under the point, so the events go to the widget that
        // takes the press, as a real touch would.
        QWidget *target = window->childAt(view->mapTo(window, from));
        const QPoint local = target->mapFrom(view, from);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        // A move halfway, 60 points to the left, comes before the release at 120 points, so the
        // widget sees a drag and not just a click.
        QTest::mouseMove(target, local - QPoint(60, 0));
        QTest::mouseRelease(target, Qt::LeftButton, {}, local - QPoint(120, 0));
        // The short run of the loop lets the page change begin before the next check.
        test::runLoopFor(std::chrono::milliseconds(50));
    };
    swipe(QPoint(view->width() - 20, view->height() - 30));
    EXPECT_EQ(root()->currentIndex(), 0) << "over the bottom bar";
    swipe(QPoint(view->width() - 20, 100));
    ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 1; }));
}

// Each parameter pairs a stored format name with the extension the recorded file must end up with.
class RecordFormatTest : public RecordTest, public testing::WithParamInterface<std::pair<const char *, const char *>> {};

TEST_P(RecordFormatTest, TheStoredFormatDecidesTheRecorder)
{
    const auto [format, extension] = GetParam();
    // The format is stored before launch, so the screen reads it when it starts.
    UserDefaults::shared().setString(SettingsKeys::RecordingFormat, format);
    launch();
    startRecording();
    test::runLoopFor(std::chrono::milliseconds(300));
    stopRecording();
    const auto names = documents();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(Paths::extension(names[0]), extension);
    EXPECT_EQ(names[0], RecordManager::shared().localRoot()->children().front()->filename());
}

// An unknown stored name must give an mp3 file, the same as the MP3 entry.
INSTANTIATE_TEST_SUITE_P(Formats, RecordFormatTest,
                         testing::Values(std::pair{"MP3", "mp3"}, std::pair{"AAC", "aac"}, std::pair{"M4A", "m4a"},
                                         std::pair{"MP4", "mp4"}, std::pair{"CAF", "caf"}, std::pair{"AIFF", "aiff"},
                                         std::pair{"WAV", "wav"}, std::pair{"AMR", "amr"},
                                         std::pair{"Unknown", "mp3"}));

// Closing the window ends the app like a termination signal: the recording under way is finished
// and registered as a new, unread recording.
TEST_F(RecordTest, ClosingTheWindowDuringARecordingKeepsItAsANewUnreadRecording)
{
    launch();
    startRecording();
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->currentTime() > 0.3; }));
    // The termination handling is installed before the close is queued, so it is in place when the
    // last window goes.
    NotificationCenter::installTerminationSignals();
    bool stillOpen = false;
    // A zero-delay single shot runs only after exec below has started the loop, so the close
    // happens inside the running app.
    QTimer::singleShot(0, window(), [this] { window()->close(); });
    // Only against a hang: closing the last window must end the loop by itself.
    QTimer::singleShot(30000, qApp, [&] {
        stillOpen = true;
        QCoreApplication::quit();
    });
    // Blocks until the app quits, either through the close or through the 30 s guard, which sets
    // stillOpen.
    QApplication::exec();
    EXPECT_FALSE(stillOpen) << "closing the window ends the app";
    ASSERT_EQ(documents().size(), 1u);
    const auto children = RecordManager::shared().localRoot()->children();
    ASSERT_EQ(children.size(), 1u);
    // Documents and the store must name the same single file once the loop has ended.
    EXPECT_EQ(children.front()->filename(), documents().front());
    EXPECT_TRUE(RecordManager::shared().readDict().contains(children.front()->key())) << "unread";
}

// The list learns of a recording only once it is finished: nothing lists the file while it is
// written, and the row then shows the finished file's size and length, not those of an early read.
TEST_F(RecordTest, TheNewRowShowsTheFinishedFilesSizeAndLength)
{
    launch();
    // Both formats run one after the other in the same app. Each pass first pages back to the
    // record screen, because stopRecording leaves the list in front in portrait.
    for (const char *format : {"MP3", "M4A"}) {
        SCOPED_TRACE(format);
        // setFormat picks the format for the next recording directly, without going through the
        // format sheet.
        RecordSession::setFormat(format);
        root()->navViewWithIndex(0);
        ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 0; }));
        const size_t rowsBefore = RecordManager::shared().localRoot()->children().size();
        startRecording();
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->currentTime() > 0.3; }));
        // Checked while still recording: the store must not have gained a row yet.
        EXPECT_EQ(RecordManager::shared().localRoot()->children().size(), rowsBefore);
        stopRecording();
        const auto first = RecordManager::shared().localRoot()->children().front();
        // Waits for both the selection and the player, so the row exists before its size and
        // length are read.
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->currentItem() == first && files()->currentPlayer(); }));
        // The row's size must equal a fresh read of the file's size, with a missing size counted
        // as 0.
        EXPECT_EQ(first->size(), FileOps::fileSize(first->fullPath()).value_or(0));
        // An exact double comparison: the row must hold the same measurement as a fresh one, not
        // merely a close value.
        EXPECT_DOUBLE_EQ(first->duration(), ExactDuration::of(first->fullPath()));
        EXPECT_GT(first->duration(), 0.3);
    }
}
