// What following an edit costs the app besides the job: the processor time of the progress
// overlay's worker (which waits for the job and passes its progress on), of the main thread
// (which draws the overlay) and of the threads Qt's painting lends big fills to, as a share of
// one core, while a voice change (factor 0.75) of speech runs under the overlay as the edit job
// runner runs it. Qt's offscreen platform.
//
//   build/bench/bench_job_follow [minutes=60]
//
// Target: the two together under 1 % of one core.

#include "bench/BenchSupport.h"
#include "engine/EditorToWAV.h"
#include "platform/ui/JobProgress.h"
#include "platform/ui/ProgressOverlay.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

using namespace bench;

namespace {

double threadProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The processor time of the threads of Qt's global pool, to which its painting hands big fills:
// the scheduler's count for each living thread so named.
double pooledThreadsSeconds()
{
    double seconds = 0;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (name == "Thread (pooled)" && schedstat >> nanoseconds)
            seconds += nanoseconds / 1e9;
    }
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 60;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const WorkDir dir;
    QApplication app(argc, argv);
    const std::string input = dir.file("speech.wav");
    makeSpeech(dir, minutes * 60, {"-ar", "44100"}, input);

    // The view under the overlay is drawn, text and all, before the job, as the app's list is: the
    // fonts it loads are the app's start-up, not the job's.
    QWidget root;
    root.resize(375, 667);
    QLabel view("Recordings", &root);
    root.show();
    root.repaint();
    QCoreApplication::processEvents();
    auto job = std::make_shared<EditorToWAV>();
    job->setIsPitch(true);
    job->setPitchShift(0.75f);
    auto *overlay = new ProgressOverlay(&root);
    QObject::connect(overlay, &ProgressOverlay::wasHidden, &app, &QApplication::quit);
    std::atomic<double> worker = 0;
    const auto start = std::chrono::steady_clock::now();
    const double mainStart = threadProcessorSeconds();
    const double pooledStart = pooledThreadsSeconds();
    overlay->showWhileExecuting([&] {
        const double workerStart = threadProcessorSeconds();
        job->convertWithUrl(input);
        jobprogress::follow(*job, *overlay);
        worker = threadProcessorSeconds() - workerStart;
    });
    app.exec();
    const double main = threadProcessorSeconds() - mainStart;
    const double pooled = pooledThreadsSeconds() - pooledStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    require(!job->error() && !job->cancelled(), "the voice change");
    std::printf("voice change of %.0f min of speech under the overlay: %.1f s, %d processors, load %.1f\n", minutes,
                wall, int(std::thread::hardware_concurrency()), loadAverage());
    std::printf("overlay worker %.3f s (%.2f %% of a core), main thread %.3f s (%.2f %%), Qt's pool %.3f s (%.2f %%), "
                "together %.2f %% (target < 1 %%)\n",
                worker.load(), 100 * worker / wall, main, 100 * main / wall, pooled, 100 * pooled / wall,
                100 * (worker + main + pooled) / wall);
    return 0;
}
