// Recording cost through the app: the whole app, launched on Qt's offscreen platform, records
// speech (espeak-ng) that plays into a private PulseAudio server's null sink, in each format for
// the given seconds (60 by default), started and stopped with the record screen's own buttons and
// with its record page in front. Measured per format: the processor time of the whole process
// (capture, encoding, file and screen), of its main thread alone (the screen: level meters,
// time label, blinking microphone) as a share of one core, and the rest. Beside it, on the same
// speech from its start for the same time, `parec | lame` (MP3, the recorder's settings, no
// ReplayGain analysis) or `parec | ffmpeg` (the same codec, bit rate and container), parec asking
// for the same 100 ms fragments as the app's input. Both sides take turns in interleaved pairs
// (the side that goes first alternating); printed are the medians and the median of the pair
// ratios of the recording's processor time without the main thread to the pipeline's ("ratio")
// and of the whole process's to the pipeline's ("whole"), each row
// with the one-minute load average at its end (a wake-up costs more on a busy machine). Beside
// them, the format's encoder alone (the recorder's own, with its settings and container) on the
// same length of speech from memory: "codec %" is what the format's codec costs wherever it
// runs, "other %" the rest of the recording beyond it (capture, queue, journal and syncs), and
// "app %" the whole process, all as shares of one core.
// Targets: the main thread at most 2 % of one core; the ratio at most 1.0; the whole app at most
// 1.3x the pipeline on a quiet machine.
//
//   build/bench/bench_record_screen [seconds=60] [pairs=3] [FORMAT...]
//       (MP3 AAC M4A MP4 CAF AIFF WAV AMR; all by default)
//
// Needs pulseaudio, paplay, parec, lame, ffmpeg and espeak-ng.

#include "bench/BenchSupport.h"

#include "common/AudioFormats.h"
#include "engine/AmrWriter.h"
#include "engine/Mp3Encoder.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/media/AudioFileWriter.h"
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
#include <fstream>
#include <functional>
#include <map>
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

void runLoopFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(long(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() answers true or the time is up; answers done(). It looks
// every 5 ms and sleeps between, so a wait within a measured run costs no processor time.
bool runLoopUntil(const std::function<bool()> &done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end)
        runLoopFor(0.005);
    return done();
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
    const bool interrupted = WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM);
    if (!interrupted && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return -1;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A program running beside the bench for as long as this lives (ended with SIGTERM).
class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string> &argv) : pid_(spawn(argv, -1, -1)) {}
    ~RunningProgram()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

private:
    pid_t pid_;
};

// Interrupts a capture as Ctrl+C does and answers its processor time. One still running ten
// seconds later is terminated: under heavy load parec once went on after SIGINT, and the bench
// waited for it for good.
double interrupt(pid_t pid)
{
    if (pid <= 0)
        return -1;
    kill(pid, SIGINT);
    siginfo_t info{};
    for (int wait = 0; wait < 1000; ++wait) {
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return reap(pid);
        usleep(10'000);
    }
    kill(pid, SIGTERM);
    return reap(pid);
}

// Speech playing into the null sink from its start.
RunningProgram speechPlaying(const std::string &path)
{
    return RunningProgram({"paplay", "-d", "null", path});
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    const double captureSeconds = interrupt(capture);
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

// The format's encoder alone, opened as its recorder opens it (codec, settings, container, file),
// fed speech from memory in the quarter-second parts the recorder writes: the codec's share of a
// recording, without capture, queue, journal or screen. Answers its processor time, negative
// when it failed.
double encodeAlone(const AudioFormat &format, const std::vector<int16_t> &samples, const std::string &path)
{
    AudioFileWriter file;
    Mp3Encoder mp3(88200); // as the recorder has it
    AmrWriter amr;
    AudioEncoder *encoder = &amr;
    bool opened = false;
    if (format.fileType()) {
        encoder = &file;
        opened = file.open(path, *format.fileType(), format.recordingRate);
    } else if (format.codec() == AudioFormat::Codec::MP3) {
        encoder = &mp3;
        opened = mp3.open(path, format.recordingRate);
    } else {
        opened = amr.open(path);
    }
    if (!opened)
        return -1;
    const double start = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
    const size_t part = size_t(format.recordingRate / 4);
    bool written = true;
    for (size_t first = 0; first < samples.size() && written; first += part)
        written = encoder->write(samples.data() + first, std::min(part, samples.size() - first));
    const bool closed = encoder->close();
    const double cost = clockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    return written && closed ? cost : -1;
}

// The format of the sheets' key ("MP3").
const AudioFormat &formatNamed(const std::string &key)
{
    const auto &all = AudioFormats::all();
    return *std::find_if(all.begin(), all.end(), [&](const AudioFormat &format) { return format.name == key; });
}

// Speech of the given length as raw mono 16-bit samples at the rate, made once per rate.
const std::vector<int16_t> &rawSpeech(const bench::WorkDir &work, double seconds, int rate)
{
    static std::map<int, std::vector<int16_t>> made;
    std::vector<int16_t> &samples = made[rate];
    if (samples.empty()) {
        const std::string raw = work.file("speech-" + std::to_string(rate) + ".raw");
        bench::makeSpeech(work, seconds, {"-ar", std::to_string(rate), "-f", "s16le"}, raw);
        samples.resize(fs::file_size(raw) / sizeof(int16_t));
        std::ifstream(raw, std::ios::binary)
            .read(reinterpret_cast<char *>(samples.data()), std::streamsize(samples.size() * sizeof(int16_t)));
    }
    return samples;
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
    bench::require(seconds > 2, "a length above 2 s");
    const bool pairsGiven = argc > 2 && std::atoi(argv[2]) > 0;
    const int pairs = pairsGiven ? std::atoi(argv[2]) : 3;
    const bench::WorkDir work;
    fs::create_directories(work.file("home"));
    setenv("VOICEREC_RESOURCES", VOICEREC_SOURCE_DIR "/resources", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string server = work.file("pulse");
    const std::string serverScript = VOICEREC_SOURCE_DIR "/tools/pulse-test-server";
    bench::require(runCommand({serverScript, "start", server}), "the private PulseAudio server");
    setenv("PULSE_SERVER", ("unix:" + server + "/native").c_str(), 1);
    // A listener on the null sink asking for 10 ms fragments (or the milliseconds in
    // $BENCH_MICROPHONE_FRAGMENT_MS): the sink then renders in blocks of that length instead of
    // seconds ahead, so the microphone delivers with the clock, as a real one does. Without it the
    // first sample of a recording came a second after its start: a run of a second captured
    // nothing, and the alert that says so covered the screen in every run after. The source hands
    // every block to every recording client, so the fragment sets how often blocks reach the
    // recorder (whose connection still wakes once per 100 ms): 10 ms is a desktop where another
    // client listens with a short latency, 100 ms one where the recorder (which asks for 100 ms)
    // listens alone.
    const char *fragment = std::getenv("BENCH_MICROPHONE_FRAGMENT_MS");
    const std::string listener = "exec parec -d null.monitor --latency-msec=" + std::string(fragment ? fragment : "10");
    std::printf("microphone fragments of %s ms\n", fragment ? fragment : "10");
    const RunningProgram steadyMicrophone({"sh", "-c", listener + " >/dev/null"});
    // Long enough for a side's start and stop around its measured time.
    const std::string speech = work.file("speech.wav");
    bench::makeSpeech(work, seconds + 10, {"-ar", "44100", "-c:a", "pcm_s16le"}, speech);

    QApplication qapp(argc, argv);
    App app;

    const std::string out = work.file("reference.");
    const Format formats[] = {
        {"MP3", 44100, "lame",
         {"sh", "-c", "exec " + bench::lameCommand(44100, "-r -s 44.1 --bitwidth 16 --signed --little-endian -", out + "mp3")}},
        {"AAC", 44100, "ffmpeg aac", ffmpeg(44100, {"-c:a", "aac", "-b:a", "64000", "-f", "adts", out + "aac"})},
        {"M4A", 44100, "ffmpeg aac", ffmpeg(44100, {"-c:a", "aac", "-b:a", "64000", "-f", "ipod", out + "m4a"})},
        {"MP4", 44100, "ffmpeg aac", ffmpeg(44100, {"-c:a", "aac", "-b:a", "64000", "-f", "mp4", out + "mp4"})},
        {"CAF", 44100, "ffmpeg alac", ffmpeg(44100, {"-c:a", "alac", "-f", "caf", out + "caf"})},
        {"AIFF", 44100, "ffmpeg aiff", ffmpeg(44100, {"-c:a", "pcm_s16be", "-f", "aiff", out + "aiff"})},
        {"WAV", 44100, "ffmpeg wav", ffmpeg(44100, {"-c:a", "pcm_s16le", "-f", "wav", out + "wav"})},
        // This FFmpeg has no AMR encoder: the capture alone stands beside the recording.
        {"AMR", 8000, "parec alone", {"sh", "-c", "cat >/dev/null"}},
    };

    // The start-up of both sides (the recorder's start and stop, the tools' launch) is the cost of
    // a run of a second: subtracted, the figures are those of the time between.
    const double lengths[2] = {seconds, 1};
    const double measured = seconds - lengths[1];
    std::printf("%.0f s of speech from a private PulseAudio server, less a run of %.0f s; %d pairs; processor seconds, "
                "medians\n",
                seconds, lengths[1], pairs);
    const double floor = app.idleWithTimer(measured);
    std::printf("main thread of the idle app with an empty 100 Hz timer: %.3f s, %.2f%% of one core (load %.1f)\n",
                floor, 100 * floor / measured, bench::loadAverage());
    std::printf("%-6s %8s %6s %7s %6s %6s %7s %7s  %-12s %6s %6s %6s %5s\n", "format", "process", "app %", "main %",
                "rest", "codec", "codec %", "other %", "reference", "ref", "ratio", "whole", "load");
    int status = 0;
    const std::vector<std::string> chosen(argv + std::min(argc, pairsGiven ? 3 : 2), argv + argc);
    for (const Format &format : formats) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), format.key) == chosen.end())
            continue;
        std::vector<double> process, mainThread, rest, reference, ratios, wholeRatios, codec;
        const AudioFormat &audioFormat = formatNamed(format.key);
        const std::vector<int16_t> &samples = rawSpeech(work, measured, format.rate);
        bool failed = false;
        for (int pair = 0; pair < pairs && !failed; ++pair) {
            // [0] the measured run, [1] the start-up run subtracted from it.
            Cost ours[2];
            double theirs[2] = {};
            const auto recordings = [&] {
                for (int run = 0; run < 2; ++run) {
                    const RunningProgram playing = speechPlaying(speech);
                    if (!app.record(format.key, lengths[run], ours[run]))
                        return false;
                }
                return true;
            };
            const auto pipelines = [&] {
                for (int run = 0; run < 2; ++run) {
                    const RunningProgram playing = speechPlaying(speech);
                    theirs[run] = timePipeline(format.rate, format.encoder, lengths[run]);
                    if (theirs[run] <= 0)
                        return false;
                }
                return true;
            };
            failed = pair % 2 == 0 ? !(recordings() && pipelines()) : !(pipelines() && recordings());
            codec.push_back(encodeAlone(audioFormat, samples, work.file("alone." + std::string(audioFormat.extension))));
            failed = failed || codec.back() < 0;
            process.push_back(ours[0].process - ours[1].process);
            mainThread.push_back(ours[0].mainThread - ours[1].mainThread);
            rest.push_back(process.back() - mainThread.back());
            reference.push_back(theirs[0] - theirs[1]);
            ratios.push_back(rest.back() / reference.back());
            wholeRatios.push_back(process.back() / reference.back());
        }
        if (failed) {
            std::printf("%-5s the recording, its reference or its encoder alone did not run\n", format.key);
            status = 1;
            continue;
        }
        const auto share = [&](double seconds) { return 100 * seconds / measured; };
        std::printf("%-6s %8.3f %5.2f%% %6.2f%% %6.3f %6.3f %6.2f%% %6.2f%%  %-12s %6.3f %6.2f %6.2f %5.1f\n",
                    format.key, median(process), share(median(process)), share(median(mainThread)), median(rest),
                    median(codec), share(median(codec)), share(median(rest) - median(codec)), format.reference,
                    median(reference), median(ratios), median(wholeRatios), bench::loadAverage());
        std::fflush(stdout);
    }
    runCommand({serverScript, "stop", server});
    return status;
}
