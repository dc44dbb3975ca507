// One list level without widgets: touches, inline playback and loading as (state, event) ->
// (state, effects) tables on the session, with a view that notes what it is asked, a scheduler
// the test moves and players whose clock the test moves. The players themselves (files, sound
// output, interruptions) are tested with the engine and, on a real server, in tests/device.
#include "files/FileListSession.h"
#include "files/TrimPanel.h"
#include "store/RecordManager.h"
#include "tests/fakes/FakeNowPlaying.h"
#include "tests/fakes/ManualScheduler.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <set>

namespace {

// A player of a 10 s recording whose position moves only when the test advances it; at the end
// it stops and reports it, as the real ones do.
class FakePlayer : public Player {
public:
    // Every fake recording lasts 10 s, the length the playback tables' positions are measured
    // against.
    static constexpr double kDuration = 10;

    // Play, pause and stop only switch the playing flag; none of them moves the position, so a
    // stopped fake keeps its time.
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    void stop() override { setPlaying(false); }
    double duration() override { return kDuration; }

    // Does nothing while not playing; otherwise moves by seconds times rate, clamped to 10 s, and
    // on reaching the end clears playing before telling the delegate, which is held weakly and
    // skipped when gone.
    void advance(double seconds)
    {
        if (!playing())
            return;
        setCurrentTime(std::min(kDuration, currentTime() + seconds * rate()));
        if (currentTime() >= kDuration) {
            setPlaying(false);
            if (const auto delegate = this->delegate().lock())
                delegate->playerDidFinishPlaying(this, true);
        }
    }
    // The audio session's interruption, as the player passes it on.
    void interrupt(bool began, bool resume = false)
    {
        if (const auto delegate = this->delegate().lock()) {
            if (began)
                delegate->playerBeginInterruption(this);
            else
                delegate->playerEndInterruption(this, resume ? 1 : 0);
        }
    }
};

// Renders an index path as "section.row", for example {0, 1} as "0.1", the form the state strings
// use.
std::string text(IndexPath indexPath)
{
    return std::to_string(indexPath.section) + "." + std::to_string(indexPath.row);
}

// The level's view: the table's selection and editing mode, and a note of what it is asked
// (rows redrawn, slider moves and times are not noted).
class NotingView : public FileListSession::Delegate {
public:
    std::vector<std::string> effects;
    // A std::set, so it is ordered by IndexPath's ordering and state() reports the smallest
    // selected path.
    std::set<IndexPath> selected;
    bool editing = false;
    // Must point at the session before any row is selected, since selectRow asks the session's
    // model whether the row exists.
    FileListSession *session = nullptr;
    // Three characters, + or -, for enabled, file controls and slider, in that order; for example
    // "+-+" when a folder is selected.
    std::string controls;
    double sliderValue = 0;
    // std::nullopt means no bubble is shown; tests preset "unchanged" to see whether the session
    // called at all.
    std::optional<std::string> bubble;

    std::vector<IndexPath> indexPathsForSelectedRows() const override { return {selected.begin(), selected.end()}; }
    bool isEditing() const override { return editing; }
    // Like a real table, a reload drops the selection, so any selection seen afterwards was made
    // again by the session.
    void reloadTable() override
    {
        selected.clear();
        note("reloadTable");
    }
    void reloadRow(IndexPath) override {}
    // Paths with no item are ignored; outside editing the new row replaces the selection, so only
    // one row is selected at a time.
    void selectRow(IndexPath indexPath, bool) override
    {
        if (!session->model().itemWithIndexPath(indexPath))
            return;
        if (!editing)
            selected.clear();
        selected.insert(indexPath);
    }
    void deselectRow(IndexPath indexPath, bool) override { selected.erase(indexPath); }
    void scrollToTop() override { note("scrollToTop"); }
    void showOverlay(bool overRootView) override { note(overRootView ? "overlay root" : "overlay"); }
    // The overlay has gone at once.
    void hideOverlay() override
    {
        note("hideOverlay");
        session->overlayDidHide();
    }
    void setRootInteraction(bool) override {}
    void controlsDidChange(bool enabled, bool fileControls, bool slider) override
    {
        controls = std::string(enabled ? "+" : "-") + (fileControls ? "+" : "-") + (slider ? "+" : "-");
    }
    void sliderDidChange(double, double, double value) override { sliderValue = value; }
    void sliderBubbleDidChange(const std::optional<std::string> &text) override { bubble = text; }
    void timesDidChange(double, double) override {}
    void showNameAlert(const std::string &name) override { note("nameAlert " + name); }
    void showRenameRefused() override { note("renameRefused"); }
    void showPlayError(const std::string &, const std::string &) override { note("playError"); }
    // Returns no preview object; only the request is noted.
    QObject *showPreview(const RecordItem::Ptr &item, int tag) override
    {
        note("preview " + item->filename() + " " + std::to_string(tag));
        return nullptr;
    }
    void playStatusDidChange() override {}
    void startedPlay() override { note("startedPlay"); }
    void navToItem(const RecordItem::Ptr &folder) override { note("navToItem " + folder->filename()); }
    void needBack() override { note("needBack"); }
    void needDelete() override { note("needDelete"); }
    void popAction() override { note("popAction"); }

private:
    void note(std::string effect) { effects.push_back(std::move(effect)); }
};

// Documents: the recordings a.wav (row 0) and b.wav (row 1), 10 s tones, and the folder F
// (row 2); a level on them, loaded.
class FileListSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Remote control events then go to the fake, which apply delivers through
        // NowPlaying::shared().
        nowPlaying = &FakeNowPlaying::install();
        // a.wav, made after b.wav, lists first, and the folder F lists after both recordings.
        test::makeTree(RecordManager::documentRoot(), {{"b.wav", 1000}, {"a.wav", 1000}, {"F/"}});
        // Set before the first load, since the session may select rows, which needs the session
        // pointer.
        view.session = &session;
        // Loading runs off the main path; the test waits until the session is no longer busy.
        session.reloadFiles();
        ASSERT_TRUE(test::runLoopUntil([&] { return !session.isBusy(); }));
        ASSERT_EQ(names(), (std::vector<std::string>{"a.wav", "b.wav", "F"}));
        // Cleared so each test sees only the effects of its own steps.
        view.effects.clear();
    }

    // This level has a single section, so names reads section 0 only.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int row = 0; row < session.model().numberOfRowsInSection(0); ++row)
            out.push_back(session.model().itemWithIndexPath({0, row})->filename());
        return out;
    }

    // The level as the user sees it: the selection, the player and which row shows the pause icon.
    std::string state() const
    {
        std::string out = view.selected.empty() ? "none" : text(*view.selected.begin());
        if (!session.playback().currentPlayer())
            out += " stopped";
        else
            out += session.playback().paused() ? " paused" : " playing";
        // Only rows 0 and 1 hold recordings; row 2 is the folder and never shows the icon.
        for (int row = 0; row < 2; ++row)
            if (session.model().itemWithIndexPath({0, row})->isPlaying())
                out += " icon" + std::to_string(row);
        return out;
    }

    // The player plays on, the session's timer ticks, and the player's reports arrive.
    void advance(double seconds)
    {
        // Steps of 10 ms; the 1e-9 margin keeps floating-point drift in passed from adding one
        // step too many, so advance(0.2) runs 20 steps, not 21. Within a step the player moves
        // first, then the session's timer fires, then the player's posted reports are delivered.
        for (double passed = 0; passed < seconds - 1e-9; passed += 0.01) {
            if (FakePlayer *player = currentPlayer())
                player->advance(0.01);
            scheduler.advance(0.01);
            QCoreApplication::sendPostedEvents();
        }
    }

    // The fixture's session builds every player with the factory below, which makes only
    // FakePlayers, so the cast holds for it.
    FakePlayer *currentPlayer() const { return static_cast<FakePlayer *>(session.playback().currentPlayer()); }
    // -1 stands for no player, matching the tables' position column.
    double position() const { return currentPlayer() ? currentPlayer()->currentTime() : -1; }

    // Nothing plays, nothing is selected, no row is remembered.
    void startOver()
    {
        // Each table row starts here, so rows do not depend on what earlier rows left.
        session.playback().stopPlay();
        view.selected.clear();
        session.reloadData();
    }

    // A trim range the test sets.
    class Range : public TrimPanel {
    public:
        double start = 0, end = 0, current = 0;
        double startTime() const override { return start; }
        double endTime() const override { return end; }
        void setCurrentTime(double seconds) override { current = seconds; }
        // setDuration widens the range to the whole file, from 0 to the given length.
        void setDuration(double seconds) override { start = 0, end = seconds; }
        void cancelAction() override {}
        bool isShown() const override { return false; }
        void minusSec(double) override {}
        void plusSec(double) override {}
    } range;

    FakeNowPlaying *nowPlaying = nullptr;
    ManualScheduler scheduler;
    NotingView view;
    // view and scheduler are declared before session, so they are built before it and destroyed
    // after it; any file name gets a fresh FakePlayer.
    FileListSession session{view, scheduler, [](const std::string &) { return std::make_shared<FakePlayer>(); }};
};

enum class Event {
    TouchA, TouchB, TouchFolder, IconA, IconB, IconFolder, LongPressB, // the user's touches
    Play, Pause, Stop,                                                  // the bar
    RemotePlay, RemotePause, RemoteToggle, RemoteStop, RemoteNext, RemotePrevious,
    InterruptionBegins, InterruptionEndsResuming, InterruptionEnds,
};

void apply(FileListSession &session, NotingView &view, Event event)
{
    const auto player = [&] { return static_cast<FakePlayer *>(session.playback().currentPlayer()); };
    // The view is selected first and the session told after, in the order a table reports a touch.
    const auto touch = [&](IndexPath row) {
        view.selectRow(row, false); // the table selects, then reports
        session.didSelectRowAtIndexPath(row);
    };
    switch (event) {
    case Event::TouchA: touch({0, 0}); break;
    case Event::TouchB: touch({0, 1}); break;
    case Event::TouchFolder: touch({0, 2}); break;
    case Event::IconA: session.customTableViewCellImageTaped({0, 0}); break;
    case Event::IconB: session.customTableViewCellImageTaped({0, 1}); break;
    case Event::IconFolder: session.customTableViewCellImageTaped({0, 2}); break;
    case Event::LongPressB: session.handleLongPress({0, 1}); break;
    case Event::Play: session.playback().startPlay(); break;
    case Event::Pause: session.playback().pausePlay(); break;
    case Event::Stop: session.playback().stopPlay(); break;
    case Event::RemotePlay: NowPlaying::shared().deliver(RemoteControlEvent::Play); break;
    case Event::RemotePause: NowPlaying::shared().deliver(RemoteControlEvent::Pause); break;
    case Event::RemoteToggle: NowPlaying::shared().deliver(RemoteControlEvent::TogglePlayPause); break;
    case Event::RemoteStop: NowPlaying::shared().deliver(RemoteControlEvent::Stop); break;
    case Event::RemoteNext: NowPlaying::shared().deliver(RemoteControlEvent::NextTrack); break;
    case Event::RemotePrevious: NowPlaying::shared().deliver(RemoteControlEvent::PreviousTrack); break;
    // The interruption events need a player, so tables use them only after a step that starts
    // play.
    case Event::InterruptionBegins: player()->interrupt(true); break;
    case Event::InterruptionEndsResuming: player()->interrupt(false, true); break;
    case Event::InterruptionEnds: player()->interrupt(false); break;
    }
    // The players' reports, queued for the main thread.
    QCoreApplication::sendPostedEvents();
    // A second pass picks up events posted while the first pass ran, so chained reports also land
    // before the checks.
    QCoreApplication::sendPostedEvents();
}

} // namespace

TEST_F(FileListSessionTest, TouchesGoWhereTheTableSays)
{
    using E = Event;
    struct Row {
        const char *what;
        std::vector<Event> from;
        Event event;
        std::string state;
        std::vector<std::string> effects;
        std::string controls;
    };
    // Touching prepares a recording paused at 0, and touching a folder navigates and stops play;
    // tapping an icon plays, pauses and resumes in turn; a long press selects the row, stops play
    // and asks for the action menu.
    const Row table[] = {
        {"touch a recording", {}, E::TouchA, "0.0 paused", {}, "+++"},
        {"touch the one that plays", {E::IconA}, E::TouchA, "0.0 playing icon0", {}, "+++"},
        {"touch another one", {E::IconA}, E::TouchB, "0.1 paused", {}, "+++"},
        {"touch a folder", {E::IconA}, E::TouchFolder, "none stopped", {"navToItem F"}, "---"},
        {"icon of a recording", {}, E::IconA, "0.0 playing icon0", {"startedPlay"}, "+++"},
        {"icon of the one that plays", {E::IconA}, E::IconA, "0.0 paused", {}, "+++"},
        {"icon again resumes", {E::IconA, E::IconA}, E::IconA, "0.0 playing icon0", {"startedPlay"}, "+++"},
        {"icon of another one", {E::IconA}, E::IconB, "0.1 playing icon1", {"startedPlay"}, "+++"},
        {"icon of a folder", {E::IconA}, E::IconFolder, "0.2 stopped", {}, "+-+"},
        {"long press", {E::IconA}, E::LongPressB, "0.1 stopped", {"popAction"}, "+++"},
        {"play the touched one", {E::TouchA}, E::Play, "0.0 playing icon0", {}, "+++"},
        {"pause", {E::IconA}, E::Pause, "0.0 paused", {}, "+++"},
        {"stop", {E::IconA}, E::Stop, "0.0 stopped", {}, "+++"},
        {"play with nothing selected", {}, E::Play, "none stopped", {}, ""},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        startOver();
        // Cleared before the steps; an empty expected value skips the controls check.
        view.controls.clear();
        for (Event event : row.from)
            apply(session, view, event);
        // The preceding steps' effects are dropped, so only the table row's own event is compared.
        view.effects.clear();
        apply(session, view, row.event);
        EXPECT_EQ(state(), row.state);
        EXPECT_EQ(view.effects, row.effects);
        if (!row.controls.empty()) {
            EXPECT_EQ(view.controls, row.controls);
        }
    }
}

// Playback from each state, at 3 s into a 10 s recording (0 when it was only touched), with the
// skip step of 5 s.
TEST_F(FileListSessionTest, PlaybackGoesWhereTheTableSays)
{
    using E = Event;
    struct Row {
        const char *what;
        std::vector<Event> from;
        Event event;
        std::string state;
        double position; // -1 without a player
    };
    // Sequences to start from: only touched, playing, paused, and cut off by an interruption.
    const std::vector<Event> prepared{E::TouchA}, playing{E::IconA}, paused{E::IconA, E::Pause},
        interrupted{E::IconA, E::InterruptionBegins};
    // Remote stop only pauses, where the bar's Stop drops the player; next from 3 s goes to 8 s,
    // and previous from 3 s goes back to 0.
    const Row table[] = {
        {"play a prepared one", prepared, E::Play, "0.0 playing icon0", 0},
        {"remote play", prepared, E::RemotePlay, "0.0 playing icon0", 0},
        {"remote toggle plays", prepared, E::RemoteToggle, "0.0 playing icon0", 0},
        {"remote toggle pauses", playing, E::RemoteToggle, "0.0 paused", 3},
        {"remote pause", playing, E::RemotePause, "0.0 paused", 3},
        {"remote stop pauses", playing, E::RemoteStop, "0.0 paused", 3},
        {"remote next skips forward and plays", paused, E::RemoteNext, "0.0 playing icon0", 8},
        {"remote previous skips back and plays", playing, E::RemotePrevious, "0.0 playing icon0", 0},
        {"stop drops the player", playing, E::Stop, "0.0 stopped", -1},
        {"an interruption pauses", playing, E::InterruptionBegins, "0.0 paused", 3},
        {"its end resumes when allowed", interrupted, E::InterruptionEndsResuming, "0.0 playing icon0", 3},
        {"its end stops otherwise", interrupted, E::InterruptionEnds, "0.0 stopped", -1},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        startOver();
        for (Event event : row.from) {
            apply(session, view, event);
            // Every step that leaves a player, except a plain touch, puts it at 3 s, so a prepared
            // player starts from 0.
            if (session.playback().currentPlayer() && event != E::TouchA)
                session.playback().currentPlayer()->setCurrentTime(3);
        }
        apply(session, view, row.event);
        EXPECT_EQ(state(), row.state);
        EXPECT_NEAR(position(), row.position, 0.01);
    }
}

// The end of play: at the end of the file, or at the end handle of a trim range, play goes back
// to the start (of the range) and pauses; with loop on it plays again from there.
TEST_F(FileListSessionTest, PlayEndsAtTheEndAndLoopsFromTheStart)
{
    // The session reads its trim range from this panel in every row.
    session.playback().setTrimViewController(&range);
    struct Row {
        const char *what;
        double start, end;
        bool loop;
        bool playing;
        double position;
    };
    const Row table[] = {
        {"end of the file", 0, 10, false, false, 0},
        {"end of the file, looping", 0, 10, true, true, 0},
        {"end handle", 2, 4, false, false, 2},
        {"end handle, looping", 2, 4, true, true, 2},
    };
    // Rows run back to back without startOver; the stopPlay at the end of each ends its play.
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        apply(session, view, Event::TouchA);
        range.start = row.start;
        range.end = row.end;
        session.playback().setLoop(row.loop);
        // Play restarts from the top with the new range and loop setting.
        session.playback().resetPlaying();
        session.playback().startPlay();
        // Plays to 0.2 s short of the end handle, for example 1.8 s of play in the 2 to 4 s range,
        // so the end is still ahead.
        advance(row.end - row.start - 0.2);
        ASSERT_FALSE(session.playback().paused());
        double last = position();
        bool wrapped = false;
        // Then at most 100 further 10 ms steps, one second, stopping once play pauses or the
        // position falls back by more than half a second.
        for (int i = 0; i < 100 && !wrapped && !session.playback().paused(); ++i) {
            advance(0.01);
            wrapped = position() < last - 0.5;
            last = position();
        }
        EXPECT_EQ(!session.playback().paused(), row.playing);
        EXPECT_NEAR(position(), row.position, 0.05);
        // The trim panel's marker and the slider must also have been moved back to the start.
        EXPECT_NEAR(range.current, row.position, 0.05);
        EXPECT_NEAR(view.sliderValue, row.position, 0.05);
        session.playback().stopPlay();
    }
}

// The first load, and a reload asked to select the first recording: at once for the watch,
// 0.35 s after the rows show otherwise.
TEST_F(FileListSessionTest, AReloadSelectsTheFirstRecordingAtOnceForTheWatchOtherwiseLater)
{
    for (const bool watch : {false, true}) {
        SCOPED_TRACE(watch);
        view.effects.clear();
        session.setNeedSelectFirst(true);
        session.setIsWatch(watch);
        session.newReloadFiles();
        EXPECT_TRUE(session.isBusy());
        ASSERT_TRUE(test::runLoopUntil([&] { return !session.isBusy(); }));
        EXPECT_EQ(view.effects, (std::vector<std::string>{"overlay", "reloadTable", "scrollToTop", "hideOverlay"}));
        // For the watch the first recording is selected and prepared as soon as loading ends;
        // otherwise nothing is selected until the scheduler moves 0.35 s.
        EXPECT_EQ(state(), watch ? "0.0 paused" : "none stopped");
        scheduler.advance(0.35);
        EXPECT_EQ(state(), "0.0 paused");
        // Both flags are cleared once the reload has used them, so they hold for one reload only.
        EXPECT_FALSE(session.needSelectFirst());
        EXPECT_FALSE(session.isWatch());
        session.playback().stopPlay();
        view.selected.clear();
    }
    view.effects.clear();
    // Two reloads asked in a row must put up a single overlay, shown by the count below.
    session.newReloadFiles();
    EXPECT_TRUE(session.isBusy());
    session.newReloadFiles(); // refused while the overlay is up
    ASSERT_TRUE(test::runLoopUntil([&] { return !session.isBusy(); }));
    EXPECT_EQ(std::count(view.effects.begin(), view.effects.end(), "overlay"), 1);
}

// The owner's bar: usable, its file controls usable, the slider touchable.
TEST_F(FileListSessionTest, TheBarFollowsTheSelectionAndEditing)
{
    struct Row {
        const char *what;
        std::vector<IndexPath> selected;
        bool editing;
        bool enabled;
        std::string controls;
    };
    // A folder turns off the file controls, no selection turns off the slider, editing turns off
    // both, and disabled turns off all three.
    const Row table[] = {
        {"a recording", {{0, 0}}, false, true, "+++"},
        {"a folder", {{0, 2}}, false, true, "+-+"},
        {"nothing", {}, false, true, "++-"},
        {"editing", {{0, 0}, {0, 1}}, true, true, "+--"},
        {"off", {{0, 0}}, false, false, "---"},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        // The selection and editing mode are set on the view directly; setControlViewEnabled reads
        // them from it.
        view.selected = {row.selected.begin(), row.selected.end()};
        view.editing = row.editing;
        session.setControlViewEnabled(row.enabled);
        EXPECT_EQ(view.controls, row.controls);
    }
}

// The walks of the bar's and the watch's first, previous and next: recordings only, no wrapping.
TEST_F(FileListSessionTest, WalksSelectTheFirstPreviousAndNextRecording)
{
    struct Row {
        const char *what;
        std::vector<Event> from;
        // Each walk returns whether a recording was found; on false the selection stays where it
        // was.
        bool (FileListSession::*walk)();
        bool found;
        std::string state;
    };
    // From nothing, next passes row 0 and selects row 1; next from b.wav skips the folder and does
    // not wrap.
    const Row table[] = {
        {"first", {}, &FileListSession::selectFirst, true, "0.0 paused"},
        {"next", {Event::TouchA}, &FileListSession::next, true, "0.1 paused"},
        {"next skips the folder and stops", {Event::TouchB}, &FileListSession::next, false, "0.1 paused"},
        {"next from nothing passes the first row", {}, &FileListSession::next, true, "0.1 paused"},
        {"previous", {Event::IconB}, &FileListSession::previous, true, "0.0 paused"},
        {"previous stops at the first", {Event::TouchA}, &FileListSession::previous, false, "0.0 paused"},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        startOver();
        for (Event event : row.from)
            apply(session, view, event);
        EXPECT_EQ((session.*row.walk)(), row.found);
        EXPECT_EQ(state(), row.state);
    }
}

// The position slider: held, it pauses and shows its bubble (the row keeps its pause icon); let
// go, play goes on from there (from the start at the end); without a player it does nothing.
TEST_F(FileListSessionTest, TheSliderPausesWhileHeldAndPlaysFromWhereItIsLetGo)
{
    struct Row {
        const char *what;
        std::vector<Event> from;
        void (FileListPlayback::*touch)(double);
        double value;
        std::string state;
        double position;
        std::optional<std::string> bubble;
    };
    FileListPlayback &playback = session.playback();
    // Holding pauses and shows the value as a bubble without moving play; moving only updates the
    // bubble; letting go seeks there and plays, from 0 when let go at the 10 s end.
    const Row table[] = {
        {"held", {Event::IconA}, &FileListPlayback::playSliderDown, 5, "0.0 paused icon0", 3, "00:05.00"},
        {"moved", {Event::IconA}, &FileListPlayback::playSliderChanged, 6, "0.0 playing icon0", 3, "00:06.00"},
        {"let go", {Event::IconA}, &FileListPlayback::playSliderUp, 6, "0.0 playing icon0", 6, std::nullopt},
        {"let go at the end", {Event::IconA}, &FileListPlayback::playSliderUp, 10, "0.0 playing icon0", 0, std::nullopt},
        {"let go when only touched", {Event::TouchA}, &FileListPlayback::playSliderUp, 4, "0.0 playing icon0", 4, std::nullopt},
        {"without a player", {}, &FileListPlayback::playSliderDown, 5, "none stopped", -1, "unchanged"},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        startOver();
        for (Event event : row.from)
            apply(session, view, event);
        // The player check comes first, so front() is never reached on the empty event list of the
        // row without a player.
        if (FakePlayer *player = currentPlayer(); player && row.from.front() == Event::IconA)
            player->setCurrentTime(3);
        view.bubble = "unchanged";
        (playback.*row.touch)(row.value);
        EXPECT_EQ(state(), row.state);
        EXPECT_NEAR(position(), row.position, 0.01);
        EXPECT_EQ(view.bubble, row.bubble);
    }
}

// Rename, move and delete, one after the other on what the one before left: what the level
// lists afterwards and what it asked of its view. Moves and deletes run on a worker under the
// root view's overlay.
TEST_F(FileListSessionTest, RowActionsChangeWhatTheLevelLists)
{
    // rename shows the alert with the name without its extension, for example "nameAlert a";
    // dismissing with button 1 applies the typed name and button 0 cancels.
    const auto renameTo = [&](int button, const std::string &typed) {
        return [this, button, typed] {
            session.rename();
            session.nameAlertDidDismiss(button, typed);
        };
    };
    // The folder is always the last row, however many recordings remain.
    const auto folder = [&] { return session.model().itemWithIndexPath({0, int(names().size()) - 1}); };
    struct Row {
        const char *what;
        std::function<void()> act;
        std::vector<std::string> names;
        std::vector<std::string> effects;
    };
    const std::vector<std::string> underOverlay{"overlay root", "reloadTable", "hideOverlay"};
    // Rows run in order on what the previous one left, and a rename keeps the row's place in the
    // list.
    const Row table[] = {
        {"rename", renameTo(1, "c"), {"c.wav", "b.wav", "F"}, {"nameAlert a"}},
        {"rename cancelled", renameTo(0, "d"), {"c.wav", "b.wav", "F"}, {"nameAlert c"}},
        {"rename to the same name", renameTo(1, "c"), {"c.wav", "b.wav", "F"}, {"nameAlert c"}},
        {"rename to another's name", renameTo(1, "b"), {"c.wav", "b.wav", "F"}, {"nameAlert c", "renameRefused"}},
        {"move into the folder", [&] { session.moveCurrentTo(folder()); }, {"b.wav", "F"}, underOverlay},
        {"delete the swiped row",
         [&] {
             session.commitDeleteForRowAtIndexPath({0, 0});
             session.deleteCurrent();
         },
         {"F"},
         {"needDelete", "overlay root", "reloadTable", "hideOverlay"}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        // Each action works on row 0, which is selected first.
        view.selected = {{0, 0}};
        view.effects.clear();
        row.act();
        ASSERT_TRUE(test::runLoopUntil([&] { return !session.isBusy(); }));
        EXPECT_EQ(names(), row.names);
        EXPECT_EQ(view.effects, row.effects);
    }
    // The moved recording c.wav must now be listed inside F.
    EXPECT_EQ(test::names(folder()->children()), (std::vector<std::string>{"c.wav"}));
}

// A search level lists the recordings whose name holds the key, without regard to case.
TEST_F(FileListSessionTest, ASearchListsTheRecordingsWhoseNameHoldsTheKey)
{
    struct Row {
        const char *key;
        std::vector<std::string> names;
    };
    // "A" finds a.wav despite its case, while an empty key finds nothing, and "F" finds nothing
    // because folders are never listed.
    const Row table[] = {{"A", {"a.wav"}}, {"", {}}, {"F", {}}};
    for (const Row &row : table) {
        SCOPED_TRACE(row.key);
        NotingView searchView;
        // Built without a player factory; nothing is played in this test.
        FileListSession search{searchView, scheduler};
        searchView.session = &search;
        search.setSearchKey(row.key);
        search.reloadFiles();
        ASSERT_TRUE(test::runLoopUntil([&] { return !search.isBusy(); }));
        std::vector<std::string> listed;
        // Every section is flattened in order, so the check does not depend on how results are
        // split into sections.
        for (int section = 0; section < search.model().numberOfSections(); ++section)
            for (int index = 0; index < search.model().numberOfRowsInSection(section); ++index)
                listed.push_back(search.model().itemWithIndexPath({section, index})->filename());
        EXPECT_EQ(listed, row.names);
    }
}
