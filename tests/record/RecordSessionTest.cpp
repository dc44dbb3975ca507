// The record screen's flow without widgets: (state, event) -> (state, effects) tables on the
// session with a scheduler the test moves and a microphone on a virtual clock.
#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/SyntheticInput.h"
#include "platform/media/ExactDuration.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"
#include "record/RecordSession.h"
#include "store/RecordManager.h"
#include "tests/fakes/FakeNavigator.h"
#include "tests/fakes/ManualScheduler.h"
#include "tests/fakes/MissingInput.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using State = RecordSession::State;

// Gives each state a readable name for the effects list. "?" is returned only for a value outside
// the six listed states.
const char *name(State state)
{
    switch (state) {
    case State::Idle: return "Idle";
    case State::Preparing: return "Preparing";
    case State::Starting: return "Starting";
    case State::Recording: return "Recording";
    case State::Paused: return "Paused";
    case State::Stopping: return "Stopping";
    }
    return "?";
}

// The view: notes what the session asks of it (levels and blinks are counted, not noted).
class NotingView : public RecordSession::Delegate {
public:
    // Effects in the order the session asked for them. The tables compare the whole list, so the
    // order counts.
    std::vector<std::string> effects;
    int levels = 0;
    int blinks = 0;
    // The peak from the latest levelsDidChange call; each tick overwrites it.
    double peak = 0;

    // Only the target state is noted, as "-> Name". The state it came from is ignored.
    void stateDidChange(State, State to) override { note(std::string("-> ") + name(to)); }
    void requestPermission() override { note("requestPermission"); }
    void chooseMixSource() override { note("chooseMixSource"); }
    void chooseTimeWindow() override { note("chooseTimeWindow"); }
    void showAlert(const std::string &key) override { note("alert " + key); }
    void showList() override { note("showList"); }
    // The other two level values are ignored; only the number of calls and the last peak are kept.
    void levelsDidChange(double shownPeak, double, double) override
    {
        ++levels;
        peak = shownPeak;
    }
    void blinkMicrophone() override { ++blinks; }
    void resumeSource() override { note("resumeSource"); }
    void pauseSource() override { note("pauseSource"); }
    void releaseSource() override { note("releaseSource"); }

private:
    void note(std::string effect) { effects.push_back(std::move(effect)); }
};

// The inputs a test can give the session. Rig::apply turns each into one session call, except
// Delay, which moves time by 0.1 s.
enum class Event {
    Tap,            // the Record/Pause button
    ListOrStop,     // the List/Stop button
    RecordW,        // the watch
    PauseW,
    StopW,
    Grant,          // the permission's answers
    Refuse,
    Delay,          // 0.1 s pass
    SourceChosen,   // the mix source plays
    WindowChosen,   // the time window was confirmed
    Cancel,         // the source or the window was not chosen
    SourcePaused,   // the mix source player's controls and end
    SourcePlaying,
    SourceInterrupted,
    SourceFinished,
    QuickScheduled, // quick action "four"
};

// A session with everything around it: the view, the navigator, the scheduler and a microphone
// on a virtual clock (a tone), recording WAV.
struct Rig {
    // Records WAV and installs a factory whose inputs all share the rig's virtual clock. Advancing
    // the rig therefore also advances the audio of any input the recorder opens.
    Rig()
    {
        RecordSession::setFormat("WAV");
        AudioInputQueue::setFactory(
            [clock = clock] { return std::make_unique<SyntheticInput>(SyntheticInput::tone(440, 0.5), clock); });
    }
    // Clears the factory on teardown, so the rig's tone input does not outlive the rig.
    ~Rig() { AudioInputQueue::setFactory({}); }

    void apply(Event event)
    {
        using Source = RecordSession::SourceState;
        switch (event) {
        case Event::Tap: session.recordOrPause(); break;
        case Event::ListOrStop: session.listOrStop(); break;
        case Event::RecordW: session.recordW(); break;
        // The watch's pause uses the same recordOrPause call as a tap. The "watch pause" row
        // expects the same effects as "tap recording".
        case Event::PauseW: session.recordOrPause(); break;
        case Event::StopW: session.stopW(); break;
        case Event::Grant: session.permissionAnswered(true); break;
        case Event::Refuse: session.permissionAnswered(false); break;
        case Event::Delay: advance(0.1); break;
        case Event::SourceChosen: session.mixSourceChosen(); break;
        // A window of exactly 300 s, passed to the session as fixed numbers.
        case Event::WindowChosen: session.timeWindowChosen(1e9, 1e9 + 300); break;
        case Event::Cancel: session.startCancelled(); break;
        case Event::SourcePaused: session.sourceStateDidChange(Source::Paused); break;
        case Event::SourcePlaying: session.sourceStateDidChange(Source::Playing); break;
        case Event::SourceInterrupted: session.sourceStateDidChange(Source::Interrupted); break;
        case Event::SourceFinished: session.sourceDidFinish(); break;
        // Turns on timing through startWithOptions, as the quick action does. The "quick action
        // recording" row expects this to change nothing while recording.
        case Event::QuickScheduled:
            session.startWithOptions([](RecordSession::Options &options) { options.timing = true; });
            break;
        }
        // Reports the recorder queued for the main loop (none are timed).
        QCoreApplication::sendPostedEvents();
    }

    // Audio for the recorder, then the session's own timers.
    void advance(double seconds)
    {
        clock->advance(seconds);
        scheduler.advance(seconds);
    }

    // Applies the events, then forgets what they did.
    void reach(const std::vector<Event> &path)
    {
        // Effects and navigator calls from the path are cleared afterwards. A table row then
        // compares only what its own event caused.
        for (Event event : path)
            apply(event);
        view.effects.clear();
        navigator.calls.clear();
    }

    // Members are initialised before the constructor body runs, so the factory lambda there
    // captures a pointer that is already set.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    ManualScheduler scheduler;
    FakeNavigator navigator;
    NotingView view;
    // The session is declared last, so the navigator, view and scheduler it holds references to
    // are built before it and destroyed after it.
    RecordSession session{navigator, view, scheduler};
};

// How each state is reached from Idle.
const std::vector<Event> idle{};
const std::vector<Event> preparing{Event::Tap};
const std::vector<Event> starting{Event::Tap, Event::Grant};
// The 0.1 s delay takes Starting to Recording, as the "delay starting" row shows.
const std::vector<Event> recording{Event::Tap, Event::Grant, Event::Delay};
// The second Tap pauses a running recording.
const std::vector<Event> paused{Event::Tap, Event::Grant, Event::Delay, Event::Tap};
// ListOrStop while recording gives Stopping. A further 0.1 s delay then reaches Idle, as the
// "delay stopping" row shows.
const std::vector<Event> stopping{Event::Tap, Event::Grant, Event::Delay, Event::ListOrStop};

// One table row: a name for the trace, the path from Idle, the event, the state expected after it,
// and the view effects and navigator calls expected in order.
struct Transition {
    const char *what;
    std::vector<Event> from;
    Event event;
    State to;
    std::vector<std::string> effects;
    std::vector<std::string> navigation;
};

} // namespace

// Each row builds a fresh Rig, so no row inherits session state from another. A row with no
// effects and an unchanged state means the event is ignored in that state.
TEST(RecordSession, EachRequestInEachStateGoesWhereTheTableSays)
{
    const Transition table[] = {
        {"tap idle", idle, Event::Tap, State::Preparing, {"-> Preparing", "requestPermission"}, {}},
        {"list idle", idle, Event::ListOrStop, State::Idle, {"showList"}, {}},
        {"watch stop idle", idle, Event::StopW, State::Idle, {"showList"}, {}},
        {"granted", preparing, Event::Grant, State::Starting, {"-> Starting"}, {"stopPlay", "reloadFiles", "stopPlay"}},
        {"refused", preparing, Event::Refuse, State::Idle, {"-> Idle", "alert EnableMicrophoneAccess"}, {}},
        {"tap preparing", preparing, Event::Tap, State::Preparing, {}, {}},
        {"watch preparing", preparing, Event::RecordW, State::Preparing, {}, {}},
        {"list preparing", preparing, Event::ListOrStop, State::Preparing, {"showList"}, {}},
        {"delay starting", starting, Event::Delay, State::Recording, {"-> Recording"}, {}},
        {"tap starting", starting, Event::Tap, State::Starting, {}, {}},
        {"stop starting", starting, Event::ListOrStop, State::Starting, {}, {}},
        {"watch stop starting", starting, Event::StopW, State::Starting, {}, {}},
        {"tap recording", recording, Event::Tap, State::Paused, {"pauseSource", "-> Paused"}, {}},
        {"watch pause", recording, Event::PauseW, State::Paused, {"pauseSource", "-> Paused"}, {}},
        {"stop recording", recording, Event::ListOrStop, State::Stopping, {"-> Stopping", "releaseSource"}, {}},
        // Stopped before a sample was captured: there is no recording to keep.
        {"watch stop recording", recording, Event::StopW, State::Idle,
         {"-> Stopping", "releaseSource", "alert RecordingEmpty", "-> Idle"}, {"selectNewRecording", "navViewWithIndex 1"}},
        {"source paused", recording, Event::SourcePaused, State::Paused, {"-> Paused"}, {}},
        {"source interrupted", recording, Event::SourceInterrupted, State::Paused, {"pauseSource", "-> Paused"}, {}},
        {"source ended", recording, Event::SourceFinished, State::Stopping, {"-> Stopping", "releaseSource"}, {}},
        {"source plays on", recording, Event::SourcePlaying, State::Recording, {}, {}},
        {"tap paused", paused, Event::Tap, State::Starting, {"-> Starting"}, {"stopPlay"}},
        {"source resumes", paused, Event::SourcePlaying, State::Starting, {"-> Starting"}, {"stopPlay"}},
        {"stop paused", paused, Event::ListOrStop, State::Stopping, {"-> Stopping", "releaseSource"}, {}},
        {"delay stopping", stopping, Event::Delay, State::Idle, {"-> Idle"}, {"selectNewRecording", "navViewWithIndex 1"}},
        {"stop stopping", stopping, Event::ListOrStop, State::Stopping, {}, {}},
        {"watch stop stopping", stopping, Event::StopW, State::Stopping, {}, {}},
        {"tap stopping", stopping, Event::Tap, State::Stopping, {}, {}},
        {"quick action recording", recording, Event::QuickScheduled, State::Recording, {}, {}},
    };
    for (const Transition &t : table) {
        SCOPED_TRACE(t.what);
        Rig rig;
        rig.reach(t.from);
        rig.apply(t.event);
        // State, view effects and navigator calls are checked separately, so a failure shows which
        // of the three went wrong under the row's name.
        EXPECT_EQ(rig.session.state(), t.to);
        EXPECT_EQ(rig.view.effects, t.effects);
        EXPECT_EQ(rig.navigator.calls, t.navigation);
    }
}

// Each case sets the options before the start, then starts with a Tap or through the watch. It
// then gives the answers and checks the effects in order and the final state.
TEST(RecordSession, TheModesDecideHowAStartIsPreparedAndWhatTheRecorderGets)
{
    struct Case {
        const char *what;
        RecordSession::Options options;
        std::vector<Event> answers;
        std::vector<std::string> effects;
        State state;
    };
    // Default options apart from the fields set below.
    RecordSession::Options mix, timing, smartApp;
    mix.mix = true;
    timing.timing = true;
    smartApp.smart = true;
    smartApp.app = true;
    const Case cases[] = {
        {"mix source chosen", mix, {Event::Grant, Event::SourceChosen},
         {"-> Preparing", "requestPermission", "chooseMixSource", "-> Starting"}, State::Starting},
        {"mix source not chosen", mix, {Event::Grant, Event::Cancel},
         {"-> Preparing", "requestPermission", "chooseMixSource", "-> Idle"}, State::Idle},
        {"window chosen", timing, {Event::Grant, Event::WindowChosen, Event::Delay},
         {"-> Preparing", "requestPermission", "chooseTimeWindow", "-> Starting", "-> Recording"}, State::Recording},
        {"window not chosen", timing, {Event::Grant, Event::Cancel},
         {"-> Preparing", "requestPermission", "chooseTimeWindow", "-> Idle"}, State::Idle},
        {"a late answer", mix, {Event::Grant, Event::Cancel, Event::SourceChosen},
         {"-> Preparing", "requestPermission", "chooseMixSource", "-> Idle"}, State::Idle},
        {"the watch records plainly", smartApp, {Event::RecordW, Event::Grant},
         {"-> Preparing", "requestPermission", "-> Starting", "-> Recording"}, State::Recording},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.session.setOptions(c.options);
        // A case whose answers begin with RecordW starts from the watch; every other case starts
        // with a Tap. front() needs a non-empty list, and every case has one.
        if (c.answers.front() != Event::RecordW)
            rig.apply(Event::Tap);
        for (Event event : c.answers)
            rig.apply(event);
        EXPECT_EQ(rig.view.effects, c.effects);
        EXPECT_EQ(rig.session.state(), c.state);
        // Choosing or cancelling a source or a window must leave the options exactly as they were
        // set.
        EXPECT_EQ(rig.session.options(), c.options) << "the modes stay as they were";
    }
}

// The same options, with app and smart on, must reach the recorder after a tap but not after a
// watch start. The smart peak power is 0.1 in both cases.
TEST(RecordSession, TheRecorderTakesTheModesExceptForTheWatch)
{
    RecordSession::Options options;
    options.app = true;
    options.smart = true;
    options.noiseValue = 0.1f;
    for (const bool watch : {false, true}) {
        Rig rig;
        rig.session.setOptions(options);
        // The watch path has a recorder after Grant alone. The tap path also needs the 0.1 s delay
        // to reach Recording.
        rig.reach(watch ? std::vector{Event::RecordW, Event::Grant} : std::vector{Event::Tap, Event::Grant, Event::Delay});
        ASSERT_NE(rig.session.recorder(), nullptr);
        EXPECT_EQ(rig.session.recorder()->isApp(), !watch);
        EXPECT_EQ(rig.session.recorder()->isSmart(), !watch);
        // Checked on both paths, so the noise value reaches the recorder even when the watch turns
        // smart off.
        EXPECT_FLOAT_EQ(rig.session.recorder()->smartPeakPower(), 0.1f);
    }
}

TEST(RecordSession, LevelsTickAHundredTimesASecondOnlyWhileRecordingAndTheMicrophoneBlinksEverySecond)
{
    Rig rig;
    rig.reach({Event::Tap, Event::Grant, Event::Delay});
    // 1.01 s at one tick per 0.01 s gives 101 ticks. The microphone blinks at the first tick and
    // again 100 ticks later, so 2 blinks.
    rig.advance(1.01);
    EXPECT_EQ(rig.view.levels, 101);
    EXPECT_EQ(rig.view.blinks, 2) << "at the first tick and at the hundredth after it";
    rig.apply(Event::Tap);
    const double pausedAt = rig.session.currentTime();
    // No pending timers means the pause stopped the level timer and did not just hide its output.
    EXPECT_EQ(rig.scheduler.pending(), 0u) << "no timer wakes the screen while paused";
    rig.advance(1.0);
    EXPECT_EQ(rig.view.levels, 101) << "nothing ticks while paused";
    EXPECT_EQ(rig.session.currentTime(), pausedAt);
    rig.apply(Event::Tap);
    // 0.505 s after the resume gives 50 more ticks, so 101 + 50 = 151. The first of them blinks,
    // which makes 3.
    rig.advance(0.505);
    EXPECT_EQ(rig.view.levels, 151) << "the levels tick again from the resume";
    EXPECT_EQ(rig.view.blinks, 3) << "at the first tick after the resume";
}

TEST(RecordSession, ALongerLevelIntervalSmoothsAndBlinksByTimeNotByTicks)
{
    // Half a second of a steady tone, ticked at each interval: the smoothed peak is the same.
    double hundredthsPeak = 0;
    for (const int ticksPerSecond : {100, 60, 30}) {
        SCOPED_TRACE(std::to_string(ticksPerSecond) + " ticks a second");
        Rig rig;
        // For 60 ticks a second the interval is 1/60 s. Integer division gives 30 ticks, half a
        // second; 30 ticks a second gives 15.
        const double interval = 1.0 / ticksPerSecond;
        rig.session.setLevelInterval(interval);
        rig.reach({Event::Tap, Event::Grant, Event::Delay});
        for (int tick = 0; tick < ticksPerSecond / 2; ++tick)
            rig.advance(interval);
        EXPECT_EQ(rig.view.levels, ticksPerSecond / 2);
        // The rate of 100 runs first, so its peak is the reference for 60 and 30. Staying within
        // 2% of it shows the smoothing follows time and not the tick count.
        if (ticksPerSecond == 100)
            hundredthsPeak = rig.view.peak;
        EXPECT_GT(rig.view.peak, 0.3);
        EXPECT_NEAR(rig.view.peak, hundredthsPeak, 0.02 * hundredthsPeak);
        // Half a second and 1.5 intervals more carries time past one second after the first tick,
        // without reaching the next blink. Every rate must then show 2 blinks.
        rig.advance(0.5 + 1.5 * interval);
        EXPECT_EQ(rig.view.blinks, 2) << "at the first tick and a second after it";
    }
}

TEST(RecordSession, AStoppedRecordingGoesToTheStoreAndTheListSelectsIt)
{
    Rig rig;
    const size_t before = RecordManager::shared().localRoot()->children().size();
    rig.reach({Event::Tap, Event::Grant, Event::Delay});
    // Half a second of audio is captured before the stop, so there is something to keep.
    rig.advance(0.5);
    rig.apply(Event::ListOrStop);
    EXPECT_EQ(RecordManager::shared().localRoot()->children().size(), before) << "not before the 0.1 s delay";
    rig.apply(Event::Delay);
    EXPECT_EQ(RecordManager::shared().localRoot()->children().size(), before + 1);
    EXPECT_FALSE(rig.session.isRecording());
    EXPECT_EQ(std::count(rig.navigator.calls.begin(), rig.navigator.calls.end(), "selectNewRecording"), 1);
    // The navigator's flags must show a stop from the screen: not by the watch, with interaction
    // on the list.
    EXPECT_FALSE(rig.navigator.newRecordingByWatch);
    EXPECT_TRUE(rig.navigator.listInteraction);
    EXPECT_EQ(rig.scheduler.pending(), 0u) << "no timer outlives the recording";
}

TEST(RecordSession, ARecorderThatCannotStartEndsInTheAlertWithNothingKept)
{
    Rig rig;
    // The missing input replaces the rig's tone factory before the start. The recorder is made at
    // the Delay, so the effects show "-> Recording" before the fall back to Idle.
    AudioInputQueue::setFactory([] { return std::make_unique<MissingInput>(); });
    rig.reach({Event::Tap, Event::Grant});
    rig.apply(Event::Delay);
    EXPECT_EQ(rig.session.state(), State::Idle);
    EXPECT_EQ(rig.view.effects,
              (std::vector<std::string>{"-> Recording", "releaseSource", "-> Idle", "alert CouldNotStartRecording"}));
    EXPECT_FALSE(rig.session.isRecording());
    EXPECT_EQ(rig.scheduler.pending(), 0u);
}

// Every format: a recording stopped before anything was captured leaves no file and no row,
// and the screen says so.
TEST(RecordSession, ARecordingWithNoAudioIsDeletedAndTheScreenSaysWhy)
{
    for (const char *format : {"MP3", "AAC", "M4A", "MP4", "CAF", "AIFF", "WAV", "AMR"}) {
        SCOPED_TRACE(format);
        Rig rig;
        RecordSession::setFormat(format);
        const size_t before = RecordManager::shared().localRoot()->children().size();
        rig.reach(recording);
        // The watch stops without the 0.1 s delay, in which the microphone would still be heard.
        rig.apply(Event::StopW);
        EXPECT_EQ(rig.session.state(), State::Idle);
        EXPECT_EQ(rig.view.effects, (std::vector<std::string>{"-> Stopping", "releaseSource", "alert RecordingEmpty", "-> Idle"}));
        // Documents must be entirely empty, so the file is gone as well as the store's row.
        EXPECT_EQ(RecordManager::shared().localRoot()->children().size(), before);
        EXPECT_EQ(FileOps::listDirectory(Paths::documents()), std::vector<std::string>{});
    }
}

namespace {
struct DiskFullCase {
    const char *format;
    const char *extension;
    // The field's meaning comes from its name and its use as the file-size limit.
    rlim_t limit; // the largest file the disk takes: about two seconds of the format
};

// Lets gtest print a case as its extension alone.
void PrintTo(const DiskFullCase &c, std::ostream *out)
{
    *out << c.extension;
}

class DiskFull : public testing::TestWithParam<DiskFullCase> {};

// The recording of the given extension in Documents, or "".
std::string recordingWithExtension(const std::string &extension)
{
    // Returns the first match in the listing's order, or an empty string when no name has the
    // extension.
    for (const auto &name : FileOps::listDirectory(Paths::documents()))
        if (Paths::extension(name) == extension)
            return Paths::join(Paths::documents(), name);
    return {};
}
} // namespace

// A write that fails (the file may grow no further) stops the recording with the alert, and
// what was written is kept in the store and plays without a new byte of space.
TEST_P(DiskFull, AWriteFailureStopsTheRecordingWithTheAlertAndKeepsAPlayableFile)
{
    const DiskFullCase &param = GetParam();
    Rig rig;
    RecordSession::setFormat(param.format);
    const size_t before = RecordManager::shared().localRoot()->children().size();
    // The current limit is saved so it can be restored after the run.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // A write past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring
    // the signal makes the write fail with an error instead, and the session has to handle that
    // error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = old;
    // Only the soft limit is lowered, so it can be raised back without privilege.
    full.rlim_cur = param.limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    rig.reach(recording);
    // Up to 400 delays, 40 s of virtual time, ending early once the state leaves Recording.
    for (int i = 0; i < 400 && rig.session.state() == State::Recording; ++i)
        rig.apply(Event::Delay);
    // One more delay to finish the stop, as the "delay stopping" row takes Stopping to Idle.
    rig.apply(Event::Delay);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(rig.session.state(), State::Idle);
    EXPECT_NE(std::find(rig.view.effects.begin(), rig.view.effects.end(), "alert RecordingStoppedDiskFull"),
              rig.view.effects.end());
    EXPECT_EQ(RecordManager::shared().localRoot()->children().size(), before + 1);
    const std::string path = recordingWithExtension(param.extension);
    ASSERT_FALSE(path.empty());
    const uint64_t size = FileOps::fileSize(path).value_or(0);
    const double length = ExactDuration::measure(path);
    std::printf("%s: %llu bytes on a disk of %llu, %.3f s playable\n", param.extension,
                static_cast<unsigned long long>(size), static_cast<unsigned long long>(param.limit), length);
    // The file must fit under the limit and still play for more than one second.
    EXPECT_LE(size, param.limit);
    EXPECT_GT(length, 1.0);
    std::string errors;
    // ffmpeg decodes the whole file to a null output and prints only errors. Any error text fails
    // the check, so the file must decode to its end.
    test::output({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, &errors);
    EXPECT_EQ(errors, "");
}

// Per-format byte limits: 24000 for the compressed formats, 100000 for CAF, 200000 for AIFF and
// WAV, and 2000 for AMR.
INSTANTIATE_TEST_SUITE_P(EveryFormat, DiskFull,
                         testing::Values(DiskFullCase{"MP3", "mp3", 24000}, DiskFullCase{"AAC", "aac", 24000},
                                         DiskFullCase{"M4A", "m4a", 24000}, DiskFullCase{"MP4", "mp4", 24000},
                                         DiskFullCase{"CAF", "caf", 100000}, DiskFullCase{"AIFF", "aiff", 200000},
                                         DiskFullCase{"WAV", "wav", 200000}, DiskFullCase{"AMR", "amr", 2000}),
                         [](const auto &info) { return std::string(info.param.extension); });

namespace {
struct FullDiskCase {
    const char *format;
    const char *extension;
    uint64_t freeBytes; // left on the disk when the recording starts
};

// Prints the extension and the free space in KB; 153600 bytes prints as "150 KB".
void PrintTo(const FullDiskCase &c, std::ostream *out)
{
    *out << c.extension << " " << c.freeBytes / 1024 << " KB";
}

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

// A small file system of its own (tmpfs) over the app home, filled up to what a test leaves free.
class SmallDisk {
public:
    // The tmpfs is mounted over the app home, so everything the app writes there goes into 4 MB.
    SmallDisk() : path_(Paths::appHome())
    {
        // Mounting needs privilege. On failure mounted_ stays false and the test skips.
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0700") == 0;
    }
    ~SmallDisk()
    {
        // MNT_DETACH lets the unmount go through even while files on it are still open.
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Takes all the free space but the given bytes.
    bool leaveFree(uint64_t bytes) const
    {
        // A missing free-space value counts as 0. Then available > bytes fails and leaveFree
        // returns false.
        const uint64_t available = FileOps::freeSpace(path_).value_or(0);
        const int fd = ::open((path_ + "/filler").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        // posix_fallocate reserves available minus bytes without writing data, which leaves about
        // the given bytes free.
        const bool filled = fd >= 0 && available > bytes && ::posix_fallocate(fd, 0, off_t(available - bytes)) == 0;
        if (fd >= 0)
            ::close(fd);
        return filled;
    }

private:
    std::string path_;
    bool mounted_ = false;
};
} // namespace

// A disk that fills while recording: the recording stops with the disk-full alert, and what it
// holds is either a playable recording in the list or, when no audio reached the disk, nothing.
TEST_P(FullDisk, TheRecordingStopsAndKeepsAPlayableFileOrNothing)
{
    const FullDiskCase &param = GetParam();
    // Mounted before the Rig, so everything the session writes lands on the small disk.
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    // The mount hides whatever the app home held before, so Documents has to be created again on
    // it.
    FileOps::createDirectories(Paths::documents());
    Rig rig;
    RecordSession::setFormat(param.format);
    const size_t before = RecordManager::shared().localRoot()->children().size();
    ASSERT_TRUE(disk.leaveFree(param.freeBytes));
    rig.reach(recording);
    // Up to 3000 delays, 300 s of virtual time, ending early once recording stops.
    for (int i = 0; i < 3000 && rig.session.state() == State::Recording; ++i)
        rig.apply(Event::Delay);
    rig.apply(Event::Delay);

    EXPECT_EQ(rig.session.state(), State::Idle);
    const std::string path = recordingWithExtension(param.extension);
    const uint64_t size = path.empty() ? 0 : FileOps::fileSize(path).value_or(0);
    const double length = path.empty() ? 0 : ExactDuration::measure(path);
    // Whether the store gained a row decides which alert the effects must contain.
    const bool kept = RecordManager::shared().localRoot()->children().size() == before + 1;
    std::printf("%s with %llu KB free: %s, %llu bytes, %.3f s\n", param.extension,
                static_cast<unsigned long long>(param.freeBytes / 1024), kept ? "kept" : "not kept",
                static_cast<unsigned long long>(size), length);
    const std::string alert = kept ? "alert RecordingStoppedDiskFull" : "alert RecordingEmptyDiskFull";
    EXPECT_NE(std::find(rig.view.effects.begin(), rig.view.effects.end(), alert), rig.view.effects.end());
    if (!kept) {
        EXPECT_EQ(path, "") << "a file without audio is deleted";
        // Only cases with under 100 KB free may keep nothing. Every 150 KB case must keep a
        // playable file.
        EXPECT_LT(param.freeBytes, 100u * 1024) << "150 KB hold audio in every format";
        return;
    }
    EXPECT_GT(length, 0.0);
    std::string errors;
    test::output({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}, &errors);
    EXPECT_EQ(errors, "");
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FullDisk,
                         testing::ValuesIn([] {
                             std::vector<FullDiskCase> cases;
                             for (const uint64_t free : {8u * 1024, 150u * 1024})
                                 for (const auto &[format, extension] :
                                      std::vector<std::pair<const char *, const char *>>{
                                          {"MP3", "mp3"}, {"AAC", "aac"}, {"M4A", "m4a"}, {"MP4", "mp4"},
                                          {"CAF", "caf"}, {"AIFF", "aiff"}, {"WAV", "wav"}, {"AMR", "amr"}})
                                     cases.push_back({format, extension, free});
                             return cases;
                         }()),
                         [](const auto &info) {
                             // Test names join the extension and the free KB, for example
                             // "mp3_8KB".
                             return std::string(info.param.extension) + "_" + std::to_string(info.param.freeBytes / 1024) + "KB";
                         });
