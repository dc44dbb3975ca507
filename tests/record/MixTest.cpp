// Recording mixed with a chosen file: the source sheet, the pickers, the source's player and how
// its end and its controls drive the recording.
#include "RecordFixture.h"

#include "platform/services/FilePicker.h"
#include "platform/ui/ActionSheet.h"
#include "tests/fakes/FakeMoviePlayer.h"

#include <cstdlib>

namespace {

// Answers every picker with the given path (nothing: cancelled) and remembers which was asked.
struct ScriptedPicker {
    // The answer handed to every picker; nullopt stands for a cancelled pick, and tests change it
    // between taps.
    std::optional<std::string> path;
    // One entry per picker request, in the order the requests came.
    std::vector<FilePicker::Kind> asked;

    void install()
    {
        // The responder captures this, so the ScriptedPicker must outlive every picker request
        // made after install.
        FilePicker::setResponder([this](FilePicker::Kind kind, FilePicker::Answer answer) {
            asked.push_back(kind);
            // The answer is given inside the request itself, before the responder returns.
            answer(path);
        });
    }
};

} // namespace

// Record screen tests with mix mode switched on, the fake movie player installed and a two-second
// MP3 in a temporary music folder.
class MixTest : public RecordTest {
protected:
    void SetUp() override
    {
        // Both fakes are installed before launch, so the screen meets them from its first use.
        FakeMoviePlayer::install();
        picker.install();
        source = music.file("song.mp3");
        ASSERT_TRUE(test::makeMedia("sine=frequency=330:duration=2", {}, source));
        // The music library reads this folder, which is why the library test below sees only the
        // files made here.
        setenv("VOICEREC_MUSIC_DIR", music.path().c_str(), 1);
        launch();
        // The mix button is reached through the settings bar, which the settings button opens.
        test::tapCenter(record()->settingsButton());
        test::tapCenter(record()->mixButton());
        ASSERT_TRUE(record()->isMix());
    }

    // Taps Record and answers the source sheet with the choice of the index (-1: Cancel).
    void chooseSource(int index)
    {
        test::tapCenter(record()->recordOrPauseButton());
        // The sheet appears asynchronously, so the run loop turns until it is shown.
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->sheet() && record()->sheet()->isShown(); }));
        ASSERT_EQ(record()->sheet()->tag(), RecordViewController::MixSourceSheet);
        // A negative index taps the sheet's cancel button, wherever that button sits.
        test::tapCenter(record()->sheet()->buttonAtIndex(index < 0 ? record()->sheet()->cancelButtonIndex() : index));
    }

    void waitForMixRecording()
    {
        ASSERT_TRUE(test::runLoopUntil([&] {
            // Recording alone is not enough: the stop button must also take touches before a test
            // taps it.
            return record()->isRecording() && !record()->pasued() && ui::touchesEnabled(record()->listOrStopButton());
        }));
        ASSERT_NE(record()->recorder(), nullptr);
        EXPECT_TRUE(record()->recorder()->isMix());
        ASSERT_NE(FakeMoviePlayer::lastMade(), nullptr);
        // The screen's player must be the last one made, so that tests drive the same object the
        // screen listens to.
        EXPECT_EQ(FakeMoviePlayer::lastMade(), record()->moviePlayer());
        EXPECT_EQ(FakeMoviePlayer::lastMade()->playbackState(), MoviePlayer::State::Playing);
    }

    // Records for a moment mixed with the document picker's source.
    void startMixRecording()
    {
        picker.path = source;
        chooseSource(0);
        waitForMixRecording();
        // Lets the recording run 300 ms, so there is audio to store when it stops.
        test::runLoopFor(std::chrono::milliseconds(300));
    }

    void expectStoppedAndStored()
    {
        ASSERT_TRUE(test::runLoopUntil([&] { return !record()->isRecording() && record()->listOrStopButton()->tag() == 0; }));
        EXPECT_EQ(record()->moviePlayer(), nullptr);
        EXPECT_EQ(FakeMoviePlayer::lastMade(), nullptr) << "the player is released";
        // Exactly one document, the mix recording.
        EXPECT_EQ(documents().size(), 1u);
        EXPECT_TRUE(record()->isMix()) << "the mode stays on for the next recording";
    }

    test::TempDir music;
    std::string source;
    ScriptedPicker picker;
};

TEST_F(MixTest, EitherPickerStartsAMixRecordingWithTheSourcePlaying)
{
    struct Case {
        int index;
        FilePicker::Kind kind;
    };
    // Index 0 of the sheet is the document picker, index 1 the media library.
    for (const Case &c : {Case{0, FilePicker::Kind::Document}, Case{1, FilePicker::Kind::MediaLibrary}}) {
        SCOPED_TRACE(c.index);
        picker.asked.clear();
        // The media library answers with the music folder's first audio file.
        picker.path = c.kind == FilePicker::Kind::MediaLibrary ? FilePicker::musicLibrary().at(0) : source;
        chooseSource(c.index);
        waitForMixRecording();
        EXPECT_EQ(picker.asked, std::vector<FilePicker::Kind>{c.kind});
        // In both cases the player plays the song, since the library's only file is that same
        // song.
        EXPECT_EQ(FakeMoviePlayer::lastMade()->path(), source);
        stopRecording();
        // Removes the stored documents and returns to the first tab, so the next case starts from
        // the same screen as the first.
        for (const auto &name : documents())
            FileOps::removeRecursive(Paths::join(Paths::documents(), name));
        root()->navViewWithIndex(0);
        ASSERT_TRUE(test::runLoopUntil([&] { return root()->currentIndex() == 0; }));
    }
}

TEST_F(MixTest, TheMusicLibraryListsOnlyAudioFiles)
{
    test::writeFile(music.file("notes.txt"), "x");
    ASSERT_TRUE(test::makeMedia("sine=frequency=330:duration=1", {}, music.file("a.wav")));
    // The text file is left out, and the two audio files come in this order, a.wav before
    // song.mp3.
    EXPECT_EQ(FilePicker::musicLibrary(), (std::vector<std::string>{music.file("a.wav"), source}));
}

TEST_F(MixTest, ACancelledChoiceLeavesTheModeOnAndTheScreenIdle)
{
    // Cancelled at the sheet, then in the picker.
    chooseSource(-1);
    // The sheet going away shows that the cancel has been handled.
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->sheet() == nullptr; }));
    // nullopt makes the document picker answer as cancelled.
    picker.path.reset();
    chooseSource(0);
    ASSERT_TRUE(test::runLoopUntil([&] { return !picker.asked.empty(); }));
    // Gives the screen 250 ms after the cancelled answer, so that a recording started late would
    // still be seen.
    test::runLoopFor(std::chrono::milliseconds(250));
    EXPECT_FALSE(record()->isRecording());
    EXPECT_EQ(record()->moviePlayer(), nullptr);
    EXPECT_EQ(record()->recordOrPauseButton()->tag(), 0);
    EXPECT_TRUE(record()->isMix());
    // The next tap offers the choice again.
    picker.path = source;
    chooseSource(0);
    waitForMixRecording();
    stopRecording();
}

TEST_F(MixTest, TheSourcesControlsPauseAndResumeAndItsEndStopsTheRecording)
{
    startMixRecording();
    // Pausing the source's player from outside pauses the recording, and playing it resumes the
    // recording.
    FakeMoviePlayer::lastMade()->pause();
    ASSERT_TRUE(test::runLoopUntil([&] { return record()->pasued(); }));
    FakeMoviePlayer::lastMade()->play();
    ASSERT_TRUE(test::runLoopUntil([&] { return !record()->pasued(); }));
    // The source reaching its end stops the recording and stores it, as Stop does.
    FakeMoviePlayer::lastMade()->end();
    expectStoppedAndStored();
}

TEST_F(MixTest, StopStopsTheRecordingAlsoAfterTheSourceHasEnded)
{
    startMixRecording();
    // The end's report is still queued when Stop is tapped.
    FakeMoviePlayer::lastMade()->end();
    // Called directly rather than through a tap, so it runs while the end's report is still
    // waiting.
    record()->listOrStop();
    expectStoppedAndStored();
}

TEST_F(MixTest, StopWhileTheSourcePlaysStopsBoth)
{
    startMixRecording();
    // A tap on Stop while the source still plays.
    test::tapCenter(record()->listOrStopButton());
    expectStoppedAndStored();
}

// Import: the sheet's two pickers hand the picked file to the app's import with its cleaned name,
// a music-library title imported as MP3; a cancelled picker imports nothing.
class ImportTest : public RecordTest {};

TEST_F(ImportTest, ThePickedFileReachesTheImportWithItsName)
{
    using Import = std::pair<std::string, std::string>;
    // A case pairs a sheet button and the picker's answer with the path and name the import hook
    // should get, or nullopt when nothing is imported.
    struct Case {
        int index;
        std::optional<std::string> picked;
        std::optional<Import> imported;
    };
    const Case cases[] = {
        {0, "/music/Talk: one.m4a", Import{"/music/Talk: one.m4a", "Talk_ one.m4a"}},
        {1, "/music/Song.flac", Import{"/music/Song.flac", "Song.mp3"}},
        {0, std::nullopt, std::nullopt},
    };
    ScriptedPicker picker;
    picker.install();
    launch();
    std::optional<Import> imported;
    // The hook takes the place of the import, so the test sees exactly the path and name handed to
    // it.
    record()->setImportHook([&](const std::string &path, const std::string &name) { imported = Import{path, name}; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        picker.path = c.picked;
        imported.reset();
        // The settings button is tapped only while its bar is hidden, because the bar can still be
        // open from the previous case.
        if (!record()->settingsBar()->isVisible())
            test::tapCenter(record()->settingsButton());
        test::tapCenter(record()->importButton());
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->sheet() && record()->sheet()->isShown(); }));
        ASSERT_EQ(record()->sheet()->tag(), RecordViewController::ImportSheet);
        test::tapCenter(record()->sheet()->buttonAtIndex(c.index));
        ASSERT_TRUE(test::runLoopUntil([&] { return record()->sheet() == nullptr; }));
        // A cancelled case waits only 300 ms, since nothing should arrive, while a real import
        // gets up to 5 s; the comparison below decides the case.
        test::runLoopUntil([&] { return imported.has_value(); }, std::chrono::milliseconds(c.imported ? 5000 : 300));
        EXPECT_EQ(imported, c.imported);
        EXPECT_FALSE(record()->isRecording());
    }
    // Three requests in case order: the document picker, the media library, then the document
    // picker again.
    EXPECT_EQ(picker.asked, (std::vector<FilePicker::Kind>{FilePicker::Kind::Document, FilePicker::Kind::MediaLibrary,
                                                           FilePicker::Kind::Document}));
}

TEST_F(MixTest, TheSourcesPictureShowsBetweenTheMetersAndTheBottomBarOnlyWithVideo)
{
    startMixRecording();
    FakeMoviePlayer *player = FakeMoviePlayer::lastMade();
    QWidget *picture = player->view();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->parentWidget(), record()->view());
    // The picture already sits in the screen's view but stays hidden until the player reports
    // video.
    EXPECT_FALSE(picture->isVisible()) << "a file with sound only shows no picture";

    player->setHasVideo(true);
    EXPECT_TRUE(picture->isVisible());
    const QRect frame = picture->geometry();
    // Qt's bottom() is the last pixel row, hence the +1: the picture starts just under the meters
    // and ends at the top of the bottom bar, matching the settings bar's width and x position.
    EXPECT_EQ(frame.top(), record()->levelMeterView()->geometry().bottom() + 1);
    EXPECT_EQ(frame.bottom() + 1, record()->view()->height() - record()->bottomView()->height());
    EXPECT_EQ(frame.left(), record()->settingsBar()->x());
    EXPECT_EQ(frame.width(), record()->settingsBar()->width());
}
