// Editor benchmark: a 10-minute recording through the editor's trim + volume job into each
// output, against the ffmpeg command line that does the same (same input, range, gain, container
// and codec) in the same run. Prints both wall-clock times and their ratio (editor / ffmpeg;
// ≤ 1.0 is the target). ffmpeg has no AMR encoder here: that output is timed alone.
//
//   build/bench/editor_bench [seconds=600]

#include "engine/EditorToAAC.h"
#include "engine/EditorToAIFF.h"
#include "engine/EditorToAMR.h"
#include "engine/EditorToCAF.h"
#include "engine/EditorToM4A.h"
#include "engine/EditorToM4R.h"
#include "engine/EditorToMP3.h"
#include "engine/EditorToMP4.h"
#include "engine/EditorToWAV.h"

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start("ffmpeg", QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Job {
    const char *name;
    std::function<std::shared_ptr<Editor>()> make;
    QStringList ffmpegOutput; // codec and container options of the same output; none without
    const char *extension;
};

template <class T>
std::shared_ptr<Editor> make()
{
    return std::make_shared<T>();
}

// Runs the editor job to its end; answers its wall-clock time, or a negative number on failure.
double timeEditor(const std::shared_ptr<Editor> &job, const std::string &source)
{
    const auto start = Clock::now();
    job->convertWithUrl(source);
    while (!job->finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return job->error() ? -1 : secondsSince(start);
}

} // namespace

int main(int argc, char **argv)
{
    const double length = argc > 1 ? std::atof(argv[1]) : 600;
    const auto home = std::filesystem::temp_directory_path() / ("voicerec-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("VOICEREC_HOME", home.c_str(), 1);
    QCoreApplication app(argc, argv);

    // A recording as the recorder makes them: AAC in M4A, mono, 44100 Hz; a voice-like tone
    // with noise so the encoder has real work.
    const std::string source = (home / "recording.m4a").string();
    const QString seconds = QString::number(length);
    if (!ffmpeg({"-f", "lavfi", "-i",
                 "aevalsrc=0.3*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*3*t))+0.05*random(0):s=44100:d=" + seconds, "-c:a",
                 "aac", "-b:a", "64k", QString::fromStdString(source)})) {
        std::fprintf(stderr, "could not make the recording\n");
        return 1;
    }
    const double from = length * 0.1, to = length * 0.9;
    const QString volume = "volume=1.5";

    const QStringList aac{"-c:a", "aac", "-b:a", "44100"};
    const std::vector<Job> jobs{
        {"WAV", make<EditorToWAV>, {"-c:a", "pcm_s16le"}, "wav"},
        {"AIFF", make<EditorToAIFF>, {"-c:a", "pcm_s16be"}, "aiff"},
        {"CAF", make<EditorToCAF>, {"-c:a", "alac"}, "caf"},
        {"M4A", make<EditorToM4A>, aac + QStringList{"-f", "ipod"}, "m4a"},
        {"M4R", make<EditorToM4R>, aac + QStringList{"-f", "ipod"}, "m4r"},
        {"MP4", make<EditorToMP4>, aac, "mp4"},
        {"AAC", make<EditorToAAC>, aac + QStringList{"-f", "adts"}, "aac"},
        {"MP3", make<EditorToMP3>, {"-c:a", "libmp3lame", "-q:a", "4"}, "mp3"},
        {"AMR", make<EditorToAMR>, {}, "amr"},
    };
    std::printf("trim %.0f%%-%.0f%% + volume 1.5 of %.0f s of AAC in M4A\n", 10.0, 90.0, length);
    std::printf("%-24s %10s %10s %8s\n", "output", "editor s", "ffmpeg s", "ratio");
    // The best of a few runs of each side, so a busy machine disturbs the ratio less.
    constexpr int kRuns = 3;
    for (const auto &job : jobs) {
        double editorTime = -1, ffmpegTime = -1;
        for (int run = 0; run < kRuns; ++run) {
            auto editor = job.make();
            editor->setStartTime(from);
            editor->setEndTime(to);
            editor->setVolumeZoom(1.5f);
            const double took = timeEditor(editor, source);
            Editor::clearFiles();
            if (took > 0 && (editorTime < 0 || took < editorTime))
                editorTime = took;

            const auto start = Clock::now();
            const bool ok = !job.ffmpegOutput.isEmpty() &&
                            ffmpeg(QStringList{"-ss", QString::number(from), "-to", QString::number(to), "-i",
                                               QString::fromStdString(source), "-af", volume, "-ac", "1", "-ar", "44100"} +
                                   job.ffmpegOutput +
                                   QStringList{QString::fromStdString((home / "ffmpeg.").string()) + job.extension});
            const double reference = ok ? secondsSince(start) : -1;
            if (reference > 0 && (ffmpegTime < 0 || reference < ffmpegTime))
                ffmpegTime = reference;
        }
        if (ffmpegTime > 0)
            std::printf("%-24s %10.3f %10.3f %8.2f\n", job.name, editorTime, ffmpegTime, editorTime / ffmpegTime);
        else
            std::printf("%-24s %10.3f %10s %8s\n", job.name, editorTime, "-", "-");
    }
    std::filesystem::remove_all(home);
    return 0;
}
