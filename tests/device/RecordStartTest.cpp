// How soon capture begins once a recording starts or resumes, on the private server, idle and
// with busy processes beside it: what a recording misses is what the microphone ("mic", the null
// sink's monitor) captured since the start, as the server counts it for a second stream open
// throughout, less what the recording holds. The microphone's own count is the measure, not the
// wall clock: on a busy machine the server may take its samples late and then in a burst, which
// no recorder can help.
#include "engine/WAVRecorder.h"
#include "platform/audio/AudioInputQueue.h"
#include "record/RecordSession.h"
#include "tests/device/ReferenceStream.h"
#include "tests/fakes/FakeNavigator.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The most a start or a resume may miss.
constexpr double kMaxMissed = 0.15;

// Programs that keep every core busy for the life of the object, then are killed. Each runs in
// a session of its own, as the programs beside a desktop app do (the kernel shares the processor
// between sessions first). They are started afresh, not forked from this process: a fork's
// children would share its memory, and every page it then wrote first would cost it a copy.
class BusyLoops {
public:
    explicit BusyLoops(int count)
    {
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        char shell[] = "sh";
        char option[] = "-c";
        char loop[] = "while :; do :; done";
        char *const argv[] = {shell, option, loop, nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t pid = -1;
            if (::posix_spawnp(&pid, shell, nullptr, &attributes, argv, environ) == 0)
                children_.push_back(pid);
        }
        posix_spawnattr_destroy(&attributes);
    }
    ~BusyLoops()
    {
        for (const pid_t pid : children_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : children_)
            ::waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops &) = delete;
    BusyLoops &operator=(const BusyLoops &) = delete;

private:
    std::vector<pid_t> children_;
};

// A listener on the null sink that asks for 10 ms fragments: the sink then renders in blocks of
// that length instead of seconds ahead, so what the microphone delivers follows the clock.
class SteadyMicrophone {
public:
    SteadyMicrophone()
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execlp("parec", "parec", "-d", "null.monitor", "--latency-msec=10", static_cast<char *>(nullptr));
            ::_exit(127);
        }
    }
    ~SteadyMicrophone()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SteadyMicrophone(const SteadyMicrophone &) = delete;
    SteadyMicrophone &operator=(const SteadyMicrophone &) = delete;

private:
    pid_t pid_ = -1;
};

double loadAverage()
{
    double load = 0;
    return ::getloadavg(&load, 1) == 1 ? load : -1;
}

// The microphone's own count of what it has captured, in seconds.
class MicrophoneClock {
public:
    MicrophoneClock() : reference_("mic", rate) {}
    bool ready() const { return reference_.ready(); }
    double now() const { return double(reference_.capturedFrames()) / rate; }

private:
    static constexpr int rate = 44100;
    test::ReferenceStream reference_;
};

// How late capture began: for a second, the least by which what the microphone captured since
// the start exceeds what was recorded (which grows a fragment at a time, so the least is right
// after one came).
double lateness(const MicrophoneClock &microphone, double began, const std::function<double()> &recorded)
{
    double least = 1e9;
    const auto end = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < end) {
        test::runLoopFor(std::chrono::milliseconds(5));
        const double held = recorded(); // first: the count taken after it can only be larger
        least = std::min(least, microphone.now() - began - held);
    }
    return least;
}

struct Missed {
    double start = 0;
    double resume = 0;
};

// A WAV recording started, paused for a moment and resumed.
Missed startAndResume(const MicrophoneClock &microphone)
{
    auto recorder = Recorder::create<WAVRecorder>();
    Missed missed;
    const double started = microphone.now();
    recorder->start();
    EXPECT_TRUE(recorder->recording()) << recorder->error();
    missed.start = lateness(microphone, started, [&] { return recorder->currentTime(); });
    recorder->pause();
    const double beforePause = recorder->currentTime();
    test::runLoopFor(std::chrono::milliseconds(300));
    const double resumed = microphone.now();
    recorder->record();
    missed.resume = lateness(microphone, resumed, [&] { return recorder->currentTime() - beforePause; });
    recorder->stop();
    return missed;
}

// The view of a watch recording: it grants the permission at once.
class GrantingView : public RecordSession::Delegate {
public:
    RecordSession *session = nullptr;
    void stateDidChange(RecordSession::State, RecordSession::State) override {}
    void requestPermission() override { session->permissionAnswered(true); }
    void chooseMixSource() override {}
    void chooseTimeWindow() override {}
    void showAlert(const std::string &) override {}
    void showList() override {}
    void levelsDidChange(double, double, double) override {}
};

// A recording started from the watch (no delays), then stopped.
double watchStartMissed(const MicrophoneClock &microphone)
{
    FakeNavigator navigator;
    GrantingView view;
    RecordSession session(navigator, view);
    view.session = &session;
    RecordSession::setFormat("WAV");
    const double started = microphone.now();
    session.recordW();
    const double missed = lateness(microphone, started, [&] { return session.currentTime(); });
    session.stopW();
    return missed;
}

} // namespace

TEST(RecordStart, CaptureBeginsAtOnceWhetherTheMachineIsIdleOrBusy)
{
    // The recorder runs in a session of its own, as an app started from the desktop does (the
    // kernel gives each session its share of the processor first): in the test runner's session
    // it would share one share with every test running beside it.
    ::setsid();
    // What the sink rendered ahead before the listener came (two seconds) reaches nobody. The
    // connection to the server is made meanwhile, as the record screen makes it when it appears.
    const SteadyMicrophone steady;
    AudioInputQueue::prepareDevice();
    test::runLoopFor(std::chrono::milliseconds(2500));
    const MicrophoneClock microphone;
    ASSERT_TRUE(microphone.ready());
    for (const int loops : {0, 8}) {
        SCOPED_TRACE(std::to_string(loops) + " busy processes");
        const BusyLoops busy(loops);
        test::runLoopFor(std::chrono::milliseconds(loops ? 1000 : 0));
        const Missed missed = startAndResume(microphone);
        const double watch = watchStartMissed(microphone);
        std::printf("%d busy processes, load average %.1f: missed %.3f s at the start, %.3f s at the resume, "
                    "%.3f s at a watch start\n",
                    loops, loadAverage(), missed.start, missed.resume, watch);
        EXPECT_LE(missed.start, kMaxMissed);
        EXPECT_LE(missed.resume, kMaxMissed);
        EXPECT_LE(watch, kMaxMissed);
        for (const double late : {missed.start, missed.resume, watch})
            EXPECT_GE(late, -0.02) << "a recording never holds more than the time it ran and a fragment";
    }
}
