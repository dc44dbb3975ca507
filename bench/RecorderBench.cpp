// Recording benchmark: the cost of recording each format, per second of audio, through the whole
// buffer path (input queue, gate, writer, encoder, file), printed as a realtime factor (seconds of
// audio per second of CPU). The same PCM is encoded in the same run by the `lame` command line
// (MP3, the recorder's settings) and the `ffmpeg` command line (AAC at the recorder's bit rate,
// Apple Lossless); the ratio is our CPU time / the tool's (≤ 1.0 is as fast, ≤ 1.1 the MP3 target).
// Each figure is the least of three runs.
//
//   build/bench/recorder_bench [seconds=120]

#include "engine/AACRecorder.h"
#include "engine/AIFFRecorder.h"
#include "engine/CAFRecorder.h"
#include "engine/M4ARecorder.h"
#include "engine/MP3Recorder.h"
#include "engine/MP4Recorder.h"
#include "engine/WAVRecorder.h"
#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/SyntheticInput.h"
#include "platform/media/AudioFileWriter.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr int rate = 44100;

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Speech-like test audio: a few partials under a syllable-rate envelope, with a little noise.
std::vector<int16_t> testAudio(double seconds)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 0.01);
    std::vector<int16_t> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
        const double voice = 0.25 * std::sin(2 * std::numbers::pi * 180 * t) + 0.12 * std::sin(2 * std::numbers::pi * 540 * t) +
                             0.06 * std::sin(2 * std::numbers::pi * 2300 * t);
        samples[i] = int16_t(std::lround(std::clamp(envelope * voice + noise(random), -1.0, 1.0) * 32767));
    }
    return samples;
}

// CPU seconds of one recording of the samples, from start to the finished file.
double timeRecorder(const std::function<Recorder::Pointer<Recorder>()> &make, const std::vector<int16_t> &samples)
{
    auto clock = std::make_shared<VirtualClock>();
    AudioInputQueue::setFactory([&] { return std::make_unique<SyntheticInput>(SyntheticInput::samples(samples), clock); });
    auto recorder = make();
    const double before = cpuSeconds(RUSAGE_SELF);
    recorder->start();
    clock->advance(double(samples.size()) / rate);
    recorder->stop();
    return cpuSeconds(RUSAGE_SELF) - before;
}

// CPU seconds of a command line, or a negative number when it fails.
double timeTool(const QString &program, const QStringList &arguments)
{
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

// The least of three runs: the figure least disturbed by the rest of the machine.
double best(const std::function<double()> &run)
{
    double least = run();
    for (int i = 0; i < 2; ++i)
        least = std::min(least, run());
    return least;
}

template <class T>
Recorder::Pointer<Recorder> make()
{
    return Recorder::create<T>();
}
} // namespace

int main(int argc, char **argv)
{
    const double length = argc > 1 ? std::atof(argv[1]) : 120;
    const auto home = std::filesystem::temp_directory_path() / ("voicerec-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("VOICEREC_HOME", home.c_str(), 1);
    setenv("PULSE_SERVER", "unix:/nonexistent", 1); // no tones, no device: only the encoding counts
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);

    const auto samples = testAudio(length);
    const QString raw = QString::fromStdString((home / "input.raw").string());
    std::ofstream(raw.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char *>(samples.data()), std::streamsize(samples.size() * sizeof(int16_t)));
    const auto out = [&](const char *name) { return QString::fromStdString((home / name).string()); };
    const QStringList pcmInput{"-nostdin", "-loglevel", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "1", "-i", raw};
    const double lame = best([&] { return timeTool("lame", {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian",
                                          "-m", "m", "-V", "4", "-b", "16", "-B", "320", raw, out("lame.mp3")}); });
    const QStringList aac{"-c:a", "aac", "-b:a", QString::number(AudioFileWriter::aacBitRate), out("ffmpeg.m4a")};
    const double ffmpegAac = best([&] { return timeTool("ffmpeg", pcmInput + aac); });
    const double ffmpegAlac = best([&] { return timeTool("ffmpeg", pcmInput + QStringList{"-c:a", "alac", out("ffmpeg.caf")}); });

    struct Row {
        const char *format;
        std::function<Recorder::Pointer<Recorder>()> make;
        const char *reference;
        double referenceSeconds;
    };
    const Row rows[] = {
        {"mp3", make<MP3Recorder>, "lame", lame},
        {"aac", make<AACRecorder>, "ffmpeg aac", ffmpegAac},
        {"m4a", make<M4ARecorder>, "ffmpeg aac", ffmpegAac},
        {"mp4", make<MP4Recorder>, "ffmpeg aac", ffmpegAac},
        {"caf", make<CAFRecorder>, "ffmpeg alac", ffmpegAlac},
        {"aiff", make<AIFFRecorder>, "", 0},
        {"wav", make<WAVRecorder>, "", 0},
    };
    std::printf("%.0f s of mono 16-bit audio at 44100 Hz; CPU time\n", length);
    std::printf("%-6s %10s %12s  %-12s %10s %8s\n", "format", "cpu s", "x realtime", "reference", "ref cpu s", "ratio");
    for (const Row &row : rows) {
        const double ours = best([&] { return timeRecorder(row.make, samples); });
        std::printf("%-6s %10.3f %12.0f", row.format, ours, length / ours);
        if (row.referenceSeconds > 0)
            std::printf("  %-12s %10.3f %8.2f", row.reference, row.referenceSeconds, ours / row.referenceSeconds);
        std::printf("\n");
    }
    std::filesystem::remove_all(home);
    return 0;
}
