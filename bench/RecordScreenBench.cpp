// Recording cost through the app: the whole app, launched on Qt's offscreen platform, records a
// 440 Hz tone that plays into a private PulseAudio server's null sink, in each format for the
// given seconds (60 by default), started and stopped with the record screen's own buttons and
// with its record page in front. Printed per format: the processor time of the whole process
// (capture, encoding, file and screen), of its main thread alone (the screen: level meters,
// time label, blinking microphone) as a share of one core, and the rest. Beside it, in the same
// run and on the same source for the same time, `parec | lame` (MP3, the recorder's settings)
// or `parec | ffmpeg` (the same codec, bit rate and container); the ratio compares the
// recording's processor time without the main thread with the pipeline's.
// Targets: the main thread at most 2 % of one core; the ratio at most 1.0.
//
//   build/bench/bench_record_screen [seconds=60] [FORMAT...]   (MP3 AAC M4A MP4 CAF AIFF WAV AMR; all by default)
//
// Needs pulseaudio, parec, lame and ffmpeg.

#include "platform/core/LocalizedStrings.h"
#include "platform/media/MediaLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "record/RecordSession.h"
#include "record/RecordViewController.h"
#include "shell/AppDelegate.h"
#include "shell/RootViewController.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

double clockSeconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Runs the event loop until done() answers true or the time is up; answers done().
bool runLoopUntil(const std::function<bool()> &done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void runLoopFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(long(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts a program with the given standard input and output (-1 keeps the bench's own).
pid_t spawn(const std::vector<std::string> &argv, int input, int output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    std::vector<char *> args;
    for (const auto &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for a child; answers its processor time, or a negative number when it failed.
double reap(pid_t pid)
{
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return -1;
    const bool interrupted = WIFSIGNALED(status) && WTERMSIG(status) == SIGINT;
    if (!interrupted && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a helper command, its output discarded.
bool runCommand(const std::vector<std::string> &argv)
{
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const bool ran = reap(spawn(argv, -1, quiet)) >= 0;
    close(quiet);
    return ran;
}

// `parec | encoder` for the given seconds: the capture is interrupted, the encoder finishes at
// the end of its input. Answers both processes' processor time, negative on a failure.
double timePipeline(int rate, const std::vector<std::string> &encoder, double seconds)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    const pid_t capture = spawn({"parec", "--device=mic", "--raw", "--format=s16le", "--rate=" + std::to_string(rate),
                                 "--channels=1", "--latency-msec=100"},
                                -1, pipeEnds[1]);
    const pid_t encode = spawn(encoder, pipeEnds[0], -1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    runLoopFor(seconds);
    if (capture > 0)
        kill(capture, SIGINT);
    const double captureSeconds = reap(capture);
    const double encodeSeconds = reap(encode);
    return captureSeconds < 0 || encodeSeconds < 0 ? -1 : captureSeconds + encodeSeconds;
}

struct Format {
    const char *key;
    int rate;
    const char *reference;                // the encoder's name in the table
    std::vector<std::string> encoder;     // its command line, reading raw PCM on standard input
};

std::vector<std::string> ffmpeg(int rate, const std::vector<std::string> &output)
{
    std::vector<std::string> line{"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar",
                                  std::to_string(rate), "-ac", "1", "-i", "pipe:0"};
    line.insert(line.end(), output.begin(), output.end());
    return line;
}

struct Cost {
    double process = 0;
    double mainThread = 0;
};

class App {
public:
    App()
    {
        Application::shared().launch(delegate_);
        runLoopUntil([&] { return delegate_.window() && delegate_.window()->isVisible(); }, 10);
    }

    RecordViewController *screen() const { return RootViewController::current()->recordViewController(); }

    // One recording in the given format through the screen's buttons, its page in front.
    bool record(const char *key, double seconds, Cost &cost)
    {
        RootViewController::current()->navViewWithIndex(0);
        runLoopFor(0.5);
        RecordSession::setFormat(localized(key));
        screen()->recordOrPause();
        if (!runLoopUntil([&] { return screen()->session().state() == RecordSession::State::Recording; }, 10))
            return false;
        const double process = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double mainThread = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        runLoopFor(seconds);
        screen()->listOrStop();
        if (!runLoopUntil([&] { return screen()->session().state() == RecordSession::State::Idle; }, 20))
            return false;
        cost.process = clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process;
        cost.mainThread = clockSeconds(CLOCK_THREAD_CPUTIME_ID) - mainThread;
        runLoopFor(1);
        return true;
    }

    // The main thread's processor time while the app idles with an empty timer at the level
    // meters' rate (100 per second): what the timer's wake-ups alone cost on this machine.
    double idleWithTimer(double seconds)
    {
        RootViewController::current()->navViewWithIndex(0);
        runLoopFor(0.5);
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [] {});
        timer.start(std::chrono::milliseconds(10));
        const double mainThread = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        runLoopFor(seconds);
        return clockSeconds(CLOCK_THREAD_CPUTIME_ID) - mainThread;
    }

private:
    AppDelegate delegate_;
};

} // namespace

int main(int argc, char **argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const fs::path work = fs::temp_directory_path() / ("voicerec-record-bench-" + std::to_string(getpid()));
    fs::create_directories(work / "home");
    setenv("VOICEREC_HOME", (work / "home").c_str(), 1);
    setenv("VOICEREC_RESOURCES", VOICEREC_SOURCE_DIR "/resources", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string server = (work / "pulse").string();
    const std::string serverScript = VOICEREC_SOURCE_DIR "/tools/pulse-test-server";
    if (!runCommand({serverScript, "start", server})) {
        std::fprintf(stderr, "the private PulseAudio server did not start\n");
        return 1;
    }
    setenv("PULSE_SERVER", ("unix:" + server + "/native").c_str(), 1);
    // The tone plays into the null sink for the whole run; "mic" records it.
    runCommand({"pactl", "load-module", "module-sine", "sink=null", "frequency=440"});

    MediaLog::quietUnlessAsked();
    QApplication qapp(argc, argv);
    App app;

    const std::string out = (work / "reference.").string();
    const Format formats[] = {
        {"MP3", 44100, "lame", {"lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m",
                                "m", "-V", "4", "-b", "16", "-B", "320", "-", out + "mp3"}},
        {"AAC", 44100, "ffmpeg aac", ffmpeg(44100, {"-c:a", "aac", "-b:a", "64000", "-f", "adts", out + "aac"})},
        {"M4A", 44100, "ffmpeg aac", ffmpeg(44100, {"-c:a", "aac", "-b:a", "64000", "-f", "ipod", out + "m4a"})},
        {"MP4", 44100, "ffmpeg aac", ffmpeg(44100, {"-c:a", "aac", "-b:a", "64000", "-f", "mp4", out + "mp4"})},
        {"CAF", 44100, "ffmpeg alac", ffmpeg(44100, {"-c:a", "alac", "-f", "caf", out + "caf"})},
        {"AIFF", 44100, "ffmpeg aiff", ffmpeg(44100, {"-c:a", "pcm_s16be", "-f", "aiff", out + "aiff"})},
        {"WAV", 44100, "ffmpeg wav", ffmpeg(44100, {"-c:a", "pcm_s16le", "-f", "wav", out + "wav"})},
        // This FFmpeg has no AMR encoder: the capture alone stands beside the recording.
        {"AMR", 8000, "parec alone", {"sh", "-c", "cat >/dev/null"}},
    };

    std::printf("%.0f s of a 440 Hz tone from a private PulseAudio server; processor seconds\n", seconds);
    const double floor = app.idleWithTimer(seconds);
    std::printf("main thread of the idle app with an empty 100 Hz timer: %.3f s, %.2f%% of one core\n", floor,
                100 * floor / seconds);
    std::printf("%-5s %9s %9s %7s %9s  %-12s %9s %6s\n", "format", "process", "main", "main %", "rest", "reference",
                "ref", "ratio");
    int status = 0;
    const std::vector<std::string> chosen(argv + std::min(argc, 2), argv + argc);
    for (const Format &format : formats) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), format.key) == chosen.end())
            continue;
        Cost cost;
        if (!app.record(format.key, seconds, cost)) {
            std::printf("%-5s the recording did not run\n", format.key);
            status = 1;
            continue;
        }
        const double rest = cost.process - cost.mainThread;
        const double reference = timePipeline(format.rate, format.encoder, seconds);
        std::printf("%-5s %9.3f %9.3f %6.2f%% %9.3f  %-12s ", format.key, cost.process, cost.mainThread,
                    100 * cost.mainThread / seconds, rest, format.reference);
        if (reference > 0)
            std::printf("%9.3f %6.2f\n", reference, rest / reference);
        else
            std::printf("%9s %6s\n", "failed", "-");
        std::fflush(stdout);
    }
    runCommand({serverScript, "stop", server});
    fs::remove_all(work);
    return status;
}
