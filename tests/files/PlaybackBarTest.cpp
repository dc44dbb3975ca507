// The playback bar of the list screen in the launched app: which controls are usable for each
// kind of selection, the skip step's titles, and skipping by the step with the real buttons.
#include "common/Helper.h"
#include "files/FileListActions.h"
#include "files/PreviewPresenter.h"
#include "files/StepSeconds.h"
#include "platform/core/AppInfo.h"
#include "platform/core/SettingsKeys.h"
#include "tests/fakes/AudioSessionCalls.h"
#include "tests/fakes/FakeNowPlaying.h"
#include "tests/files/ListScreenFixture.h"

namespace {

// Sends the sound output to an address where no server listens, for as long as it lives.
class NoSoundServer {
public:
    NoSoundServer() : server_(qgetenv("PULSE_SERVER"))
    {
        qputenv("PULSE_SERVER", QByteArray::fromStdString("unix:" + dir_.file("native")));
    }
    ~NoSoundServer() { qputenv("PULSE_SERVER", server_); }

private:
    const test::TempDir dir_;
    const QByteArray server_;
};

class PlaybackBarTest : public ListScreenTest {
protected:
    // The bar as a user finds it: "+" usable, "-" not, for the export button, skip back and
    // forward, the visible one of play and pause, and the position slider; "fixed" lists the
    // buttons that must never be disabled when one of them is.
    std::string bar() const
    {
        const auto mark = [](const QWidget *control) { return control->isEnabled() ? "+" : "-"; };
        const bool playing = files()->bar().playButton()->isHidden();
        std::string out = std::string("export") + mark(files()->bar().exportButton()) + " skip" +
                          mark(files()->bar().minusSecButton()) + mark(files()->bar().plusSecButton()) +
                          (playing ? " pause" : " play") +
                          mark(playing ? files()->bar().pauseButton() : files()->bar().playButton()) + " slider" +
                          (ui::touchesEnabled(files()->bar().playSlider()) ? "+" : "-");
        for (Button *fixed : {files()->bar().backButton(), files()->bar().speedButton(), files()->bar().loopButton(),
                              files()->bar().speakerButton(), files()->bar().editButton()})
            if (!fixed->isEnabled())
                out += " fixed-";
        return out;
    }

    // The message of the one alert on screen, closed with its button.
    std::string closeAlert()
    {
        const std::vector<AlertView *> shown = alerts();
        if (shown.size() != 1) {
            ADD_FAILURE() << shown.size() << " alerts";
            return {};
        }
        const std::string message = shown[0]->message().toStdString();
        test::tapCenter(shown[0]->buttonAtIndex(0));
        test::runLoopFor(std::chrono::milliseconds(20));
        EXPECT_TRUE(alerts().empty());
        return message;
    }

    // The bar's controls a user sees: shown and inside the window.
    std::string shownControls() const
    {
        std::string out;
        const std::pair<const char *, Button *> controls[] = {
            {"-5s", files()->bar().minusSecButton()}, {"+5s", files()->bar().plusSecButton()}, {"speed", files()->bar().speedButton()},
            {"loop", files()->bar().loopButton()},    {"earpiece", files()->bar().speakerButton()}, {"play", files()->bar().playButton()}};
        for (const auto &[name, button] : controls)
            // The floating row's outer cells reach one or two points past the edges, by design.
            if (button && button->isVisible() &&
                window()->rect().adjusted(-2, 0, 2, 0).contains(QRect(button->mapTo(window(), QPoint(0, 0)), button->size())))
                out += (out.empty() ? "" : " ") + std::string(name);
        return out;
    }

    void tapEdit()
    {
        test::tapCenter(files()->bar().editButton());
        test::runLoopFor(std::chrono::milliseconds(20));
    }
};

TEST_F(PlaybackBarTest, ControlsFollowTheSelectionEditingAndTrimMode)
{
    launchWith({"Folder/", "Folder/f.wav", "Empty.wav", "b.wav", "a.wav"});
    struct Step {
        const char *situation;
        std::function<void()> act;
        const char *bar;
    };
    const std::vector<Step> steps = {
        {"loaded, nothing selected", [] {}, "export- skip-- play- slider-"},
        {"a recording touched", [&] { touchRow("a.wav"); }, "export+ skip++ play+ slider+"},
        {"its icon tapped: playing", [&] { touchRow("a.wav", true); }, "export+ skip++ pause+ slider+"},
        {"its icon tapped again: paused", [&] { touchRow("a.wav", true); }, "export+ skip++ play+ slider+"},
        {"a folder's icon tapped", [&] { touchRow("Folder", true); }, "export+ skip-- play- slider+"},
        {"an empty recording touched", [&] { touchRow("Empty.wav"); }, "export+ skip++ play+ slider+"},
        {"play on the empty recording",
         [&] {
             test::tapCenter(files()->bar().playButton());
             closeAlert();
         },
         "export+ skip++ play+ slider+"},
        {"trim mode over a recording",
         [&] {
             touchRow("b.wav");
             files()->actions().trimMode().trim();
             ASSERT_TRUE(files()->actions().trimMode().isTrimming());
         },
         "export+ skip++ play+ slider+"},
        {"trim mode left", [&] { files()->actions().trimMode().cancelTrim(); }, "export+ skip++ play+ slider+"},
        {"editing, nothing selected", [&] { tapEdit(); }, "export- skip-- play- slider-"},
        {"editing, one row", [&] { touchRow("a.wav"); }, "export+ skip-- play- slider-"},
        {"editing, a folder too", [&] { touchRow("Folder"); }, "export+ skip-- play- slider-"},
        {"editing, one of two deselected", [&] { touchRow("a.wav"); }, "export+ skip-- play- slider-"},
        {"editing, the last deselected", [&] { touchRow("Folder"); }, "export- skip-- play- slider-"},
        {"editing, a row again", [&] { touchRow("b.wav"); }, "export+ skip-- play- slider-"},
        {"editing ended", [&] { tapEdit(); }, "export- skip-- play- slider-"},
        {"a folder opened", [&] {
             touchRow("Folder");
             waitForLevel(2);
         },
         "export- skip-- play- slider-"},
        {"a recording of the folder touched", [&] { touchRow("f.wav"); }, "export+ skip++ play+ slider+"},
        {"back to the top", [&] {
             test::tapCenter(files()->bar().backButton());
             waitForLevel(1);
         },
         "export- skip-- play- slider-"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.situation);
        step.act();
        EXPECT_EQ(bar(), step.bar);
    }
    EXPECT_EQ(files()->bar().editLabel()->text(), ui::text("Edit"));
}

// Without a sound server nothing can play, and an empty recording cannot be opened: the row,
// the bar and the position timer stay paused and the user reads which recording (by the name the
// list shows, never its path) and why, once however often play is asked. The review question,
// due at this start of playback, waits for one that plays.
TEST_F(PlaybackBarTest, ARecordingThatCannotPlayStaysPausedAndTheAlertSaysWhy)
{
    const NoSoundServer noServer;
    listSink_.reset();
    FakeNowPlaying &nowPlaying = FakeNowPlaying::install();
    UserDefaults::shared().setString(SettingsKeys::IsReviewed, "Waiting");
    launchWith({"Empty.wav", "Empty.amr", "Text.mp3", "Short.amr", "a.wav"});
    test::writeFile(test::documents("Text.mp3"), "These are words, not sound.");
    test::writeFile(test::documents("Short.amr"), "#!AM");
    // Looping on: an end reported by a player that cannot play must not ask for play again.
    files()->current()->session().playback().setLoop(true);
    struct Case {
        const char *name;
        bool icon;
        const char *reason;
    };
    for (const Case &c : std::vector<Case>{{"a.wav", true, "No sound output could be opened."},
                                           {"a.wav", false, "No sound output could be opened."},
                                           {"Empty.wav", true, "The file is empty."},
                                           {"Empty.wav", false, "The file is empty."},
                                           {"Empty.amr", true, "The file is empty."},
                                           {"Empty.amr", false, "The file is empty."},
                                           {"Text.mp3", false, "The file is damaged or is not a sound file."},
                                           {"Short.amr", false, "The file is not an AMR file."}}) {
        SCOPED_TRACE(std::string(c.name) + (c.icon ? " icon" : " play button"));
        if (c.icon) {
            touchRow(c.name, true);
        } else {
            touchRow(c.name);
            test::tapCenter(files()->bar().playButton());
        }
        nowPlaying.deliver(RemoteControlEvent::Play);
        nowPlaying.deliver(RemoteControlEvent::NextTrack);
        test::runLoopFor(std::chrono::milliseconds(50));
        EXPECT_EQ(files()->previewPresenter().reviewSheet(), nullptr);
        const std::string message = closeAlert();
        const std::string prefix = LocalizedStrings::format("CanNotPlay", {Paths::deletingExtension(c.name), ""});
        ASSERT_TRUE(message.starts_with(prefix)) << message;
        EXPECT_EQ(message.find(RecordManager::documentRoot()), std::string::npos) << message;
        EXPECT_EQ(message.substr(prefix.size()), c.reason);
        EXPECT_FALSE(files()->current()->session().model().itemWithIndexPath(rowNamed(c.name))->isPlaying());
        EXPECT_FALSE(files()->current()->session().playback().isPlayTimerRunning());
        EXPECT_FALSE(files()->bar().playButton()->isHidden());
        EXPECT_FALSE(files()->currentPlayer() && files()->currentPlayer()->playing());
    }
}

TEST_F(PlaybackBarTest, StepTitlesReadTheStoredStepWithinOneToTwenty)
{
    launchWith({"a.wav"});
    EXPECT_EQ(files()->bar().minusSecButton()->title(), "-5s") << "no stored step";
    struct Case {
        int64_t stored;
        const char *minus;
        const char *plus;
    };
    for (const Case &c : std::vector<Case>{{0, "-5s", "+5s"}, {-3, "-5s", "+5s"}, {1, "-1s", "+1s"}, {7, "-7s", "+7s"},
                                           {20, "-20s", "+20s"}, {25, "-20s", "+20s"}}) {
        SCOPED_TRACE(c.stored);
        UserDefaults::shared().setInteger("StepSeconds", c.stored);
        // What the preview player reports after changing the step.
        files()->fileListTableViewControllerControlStatusDidChange(files()->current());
        EXPECT_EQ(files()->bar().minusSecButton()->title(), c.minus);
        EXPECT_EQ(files()->bar().plusSecButton()->title(), c.plus);
    }
}

TEST_F(PlaybackBarTest, SkipButtonsMoveByTheStepBackToZeroAndForwardPastTheEndToTheStart)
{
    launchWith({"a.wav"}, {}, "phone667", 10);
    touchRow("a.wav");
    struct Case {
        int step;
        double from;
        bool forward;
        double to;
    };
    const Case cases[] = {
        {5, 7, false, 2}, {5, 3, false, 0}, {5, 3, true, 8}, {5, 5, true, 0}, {5, 6, true, 0},
        {7, 2, true, 9},  {7, 9, false, 2}, {20, 9.5, false, 0}, {1, 9.5, true, 0}, {1, 8.5, true, 9.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + (c.forward ? " forward from " : " back from ") + std::to_string(c.from));
        StepSeconds::store(c.step);
        Player *player = files()->currentPlayer();
        ASSERT_TRUE(player);
        player->setCurrentTime(c.from);
        test::tapCenter(c.forward ? files()->bar().plusSecButton() : files()->bar().minusSecButton());
        EXPECT_NEAR(files()->currentPlayer()->currentTime(), c.to, 0.05);
        EXPECT_NEAR(files()->bar().playSlider()->value(), c.to, 0.05);
        files()->bar().pauseAction();
    }
}

// The speed button cycles through the speeds and the playing recording follows at once; the
// loop button shows its state; the earpiece button shows its state and routes the sound at once.
TEST_F(PlaybackBarTest, SpeedLoopAndEarpieceButtonsShowTheirStateAndApplyAtOnce)
{
    launchWith({"a.wav"}, {}, "phone667", 10);
    touchRow("a.wav", true);
    ASSERT_FALSE(files()->paused());
    struct Speed {
        const char *title;
        QColor colour;
        float rate;
    };
    for (const Speed &speed : {Speed{"1.5x", Qt::cyan, 1.5f}, Speed{"2x", Qt::cyan, 2}, Speed{"0.5x", Qt::cyan, 0.5f},
                               Speed{"0.75x", Qt::cyan, 0.75f}, Speed{"1x", Qt::white, 1}}) {
        SCOPED_TRACE(speed.title);
        test::tapCenter(files()->bar().speedButton());
        EXPECT_EQ(files()->bar().speedButton()->title(), speed.title);
        EXPECT_EQ(files()->bar().speedButton()->titleColor(), speed.colour);
        EXPECT_EQ(files()->bar().speedButton()->titleColor(Button::State::Highlighted), speed.colour);
        EXPECT_FLOAT_EQ(files()->currentPlayer()->rate(), speed.rate);
    }
    for (const bool loop : {true, false}) {
        test::tapCenter(files()->bar().loopButton());
        EXPECT_EQ(files()->current()->session().playback().loop(), loop);
        EXPECT_EQ(files()->bar().loopButton()->imageName(), loop ? "LoopOn.png" : "LoopOff.png");
    }
    for (const bool earpiece : {true, false}) {
        SCOPED_TRACE(earpiece);
        const AudioSessionCalls calls;
        test::tapCenter(files()->bar().speakerButton());
        EXPECT_EQ(files()->current()->session().playback().isHeadphone(), earpiece);
        EXPECT_EQ(files()->bar().speakerButton()->titleColor(), earpiece ? QColor(Qt::cyan) : QColor(Qt::white));
        EXPECT_EQ(calls.calls(),
                  (std::vector<std::string>{earpiece ? "category PlayAndRecord" : "category Playback", "active 1"}));
    }
    EXPECT_FALSE(files()->paused()) << "played on throughout";
}

// Skipping with a recording selected and no player makes the player and plays.
TEST_F(PlaybackBarTest, SkippingWithoutAPlayerPlaysTheSelectedRecording)
{
    launchWith({"a.wav"}, {}, "phone667", 10);
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        touchRow("a.wav");
        files()->stopPlay();
        ASSERT_EQ(files()->currentPlayer(), nullptr);
        test::tapCenter(forward ? files()->bar().plusSecButton() : files()->bar().minusSecButton());
        ASSERT_NE(files()->currentPlayer(), nullptr);
        EXPECT_FALSE(files()->paused());
        EXPECT_TRUE(files()->bar().playButton()->isHidden());
        files()->bar().pauseAction();
    }
}

// An interruption pauses; its end resumes from where it paused when the system allows, and drops
// the player otherwise.
TEST_F(PlaybackBarTest, AnInterruptionPausesAndItsEndResumesOrDropsThePlayer)
{
    launchWith({"a.wav"}, {}, "phone667", 10);
    for (const bool resume : {true, false}) {
        SCOPED_TRACE(resume);
        touchRow("a.wav", true);
        files()->currentPlayer()->setCurrentTime(3);
        ASSERT_FALSE(files()->paused());
        AudioSession::shared().interrupt(AudioSession::Interruption::Began);
        ASSERT_TRUE(test::runLoopUntil([&] { return files()->paused(); }));
        EXPECT_FALSE(files()->bar().playButton()->isHidden());
        AudioSession::shared().interrupt(AudioSession::Interruption::Ended, resume);
        if (resume) {
            ASSERT_TRUE(test::runLoopUntil([&] { return !files()->paused(); }));
            EXPECT_NEAR(files()->currentPlayer()->currentTime(), 3, 0.05);
            EXPECT_TRUE(files()->bar().playButton()->isHidden());
            files()->bar().pauseAction();
        } else {
            ASSERT_TRUE(test::runLoopUntil([&] { return files()->currentPlayer() == nullptr; }));
            EXPECT_EQ(files()->bar().timeLabel()->text().toStdString(), Helper::shared().displayTime(0));
        }
    }
}

// Holding the position slider pauses and shows the time in its bubble; letting it go plays from
// where it stands, or from the start at its end.
TEST_F(PlaybackBarTest, TheSliderPausesWhileHeldAndPlaysFromWhereItIsLetGo)
{
    launchWith({"a.wav"}, {}, "phone667", 10);
    touchRow("a.wav", true);
    Slider *slider = files()->bar().playSlider();
    struct Case {
        double fraction; // of the slider's width, where it is let go
        double from;     // where play goes on
    };
    for (const Case &c : {Case{0.5, 5}, Case{1.0, 0}}) {
        SCOPED_TRACE(c.fraction);
        ASSERT_FALSE(files()->paused());
        const QPoint thumb = slider->thumbCenter().toPoint();
        QTest::mousePress(slider, Qt::LeftButton, {}, thumb);
        EXPECT_TRUE(files()->paused());
        EXPECT_TRUE(files()->bar().playButton()->isHidden()) << "the row keeps its pause icon while held";
        EXPECT_TRUE(slider->isPopUpShown());
        const QPoint to(qRound(c.fraction * slider->width()), thumb.y());
        QTest::mouseMove(slider, to);
        EXPECT_EQ(slider->popUpText().toStdString(), Helper::shared().displayTime(slider->value()));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
        EXPECT_FALSE(files()->paused());
        EXPECT_NEAR(files()->currentPlayer()->currentTime(), c.from, 0.6);
        EXPECT_NEAR(slider->value(), files()->currentPlayer()->currentTime(), 0.01);
    }
}

// On the pad, narrow windows hide speed and loop (438 points or less) and the skips (320 or less).
TEST_F(PlaybackBarTest, OnThePadNarrowWindowsHideSpeedLoopAndTheSkips)
{
    setDefault("SupportOrientation", "Landscape");
    launchWith({"a.wav"}, {}, "pad");
    struct Case {
        int width;
        bool speedAndLoop;
        bool skips;
    };
    for (const Case &c : {Case{1024, true, true}, Case{439, true, true}, Case{438, false, true}, Case{321, false, true},
                          Case{320, false, false}, Case{700, true, true}}) {
        SCOPED_TRACE(c.width);
        window()->resize(c.width, 768);
        test::runLoopFor(std::chrono::milliseconds(20));
        ASSERT_EQ(root()->view()->width(), c.width);
        EXPECT_EQ(files()->bar().speedButton()->isVisibleTo(window()), c.speedAndLoop);
        EXPECT_EQ(files()->bar().loopButton()->isVisibleTo(window()), c.speedAndLoop);
        EXPECT_EQ(files()->bar().minusSecButton()->isVisibleTo(window()), c.skips);
        EXPECT_EQ(files()->bar().plusSecButton()->isVisibleTo(window()), c.skips);
    }
}

// A recording of a folder played to its end: the first click on Back goes back.
TEST_F(PlaybackBarTest, BackGoesBackAtTheFirstClickAfterARecordingPlayedToItsEnd)
{
    UserDefaults::shared().setString("IsReviewed", AppInfo::version()); // no review question
    launchWith({"Folder/", "Folder/f.wav", "a.wav"});
    touchRow("Folder");
    waitForLevel(2);
    touchRow("f.wav", true);
    ASSERT_FALSE(files()->paused());
    ASSERT_TRUE(test::runLoopUntil([&] {
        listSink_->advance(0.1);
        return files()->paused();
    }));
    EXPECT_NEAR(files()->currentPlayer()->currentTime(), 0, 0.01) << "rewound at the end";
    test::tapCenter(files()->bar().backButton());
    waitForLevel(1);
}

// Trim from the More menu of a right click on a row and of the export button, in windows of the
// profile's size and larger: trim mode opens over the whole recording, and the skip, speed,
// loop and earpiece controls stay on screen in trim mode, after a resize in it, and after it.
TEST_F(PlaybackBarTest, TrimFromEitherMenuKeepsEveryControlOnScreenAtEveryWindowSize)
{
    struct Case {
        const char *device;
        bool rightClick;
        QSize before; // the window's size before the menu, empty for the profile's
        QSize during; // resized to while trimming
    };
    launchWith({"a.wav"}, {}, "phone667", 4);
    setDefault(SettingsKeys::SupportOrientation, "Portrait");
    for (const Case &c : {Case{"phone667", true, {}, {500, 800}}, Case{"phone667", false, {500, 800}, {375, 667}},
                          Case{"phone568", true, {480, 700}, {700, 900}}, Case{"phone736", false, {}, {600, 900}},
                          Case{"pad", true, {700, 1000}, {900, 1100}}}) {
        SCOPED_TRACE(std::string(c.device) + (c.rightClick ? " right click" : " export button"));
        replaceRoot(c.device);
        root()->navViewWithIndex(1);
        waitForLevel(1);
        if (!c.before.isEmpty())
            window()->resize(c.before);
        test::runLoopFor(std::chrono::milliseconds(50));
        const std::string controls = shownControls();
        EXPECT_EQ(controls, DeviceProfile::current().isPad() ? "-5s +5s speed loop play" : "-5s +5s speed loop earpiece play");

        if (c.rightClick) {
            const QPoint point = rowPoint("a.wav");
            QWidget *target = window()->childAt(point);
            QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, target->mapFrom(window(), point));
        } else {
            touchRow("a.wav");
            test::tapCenter(files()->bar().exportButton());
        }
        FileMenuController &menus = files()->actions().menus();
        ASSERT_TRUE(test::runLoopUntil([&] { return menus.sheet() && menus.sheet()->tag() == 2; }));
        EXPECT_EQ(selection(), std::vector<std::string>{"a.wav"});
        // More, then TrimAction in the sheet it opens.
        ActionSheet *fileMenu = menus.sheet();
        int moreIndex = 0;
        while (moreIndex < fileMenu->numberOfButtons() && fileMenu->buttonTitleAtIndex(moreIndex) != ui::text("More"))
            ++moreIndex;
        test::tapCenter(fileMenu->buttonAtIndex(moreIndex));
        ASSERT_TRUE(test::runLoopUntil([&] { return menus.sheet() && menus.sheet() != fileMenu; }));
        ActionSheet *more = menus.sheet();
        ASSERT_EQ(more->tag(), 6);
        test::tapCenter(more->buttonAtIndex(0));
        ASSERT_TRUE(test::runLoopUntil([&] { return menus.sheet() != more; }));
        TrimMode &trim = files()->actions().trimMode();
        ASSERT_TRUE(trim.isTrimming());
        EXPECT_NEAR(trim.panel().endTime(), 4, 0.01);
        EXPECT_EQ(shownControls(), controls) << "in trim mode";
        window()->resize(c.during);
        test::runLoopFor(std::chrono::milliseconds(50));
        EXPECT_EQ(shownControls(), controls) << "in trim mode, resized";
        test::tapCenter(trim.panel().cancelButton());
        EXPECT_FALSE(trim.isTrimming());
        EXPECT_EQ(shownControls(), controls) << "after trim mode";
    }
}

} // namespace
