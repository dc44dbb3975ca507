// Processor time of the AMR pre-conversion inside the editor against the same conversion alone,
// on an hour of speech (or the given minutes) in AMR. The editor converts an AMR source to MP3
// before it edits it; waiting for that conversion must cost next to nothing, so the two processor
// times should be equal. Pairs of runs take turns; the figure is the median of the pair ratios.
//
//   build/bench/bench_amr_preconvert [minutes=60] [pairs=3]
#include "engine/AmrToMp3.h"
#include "engine/AmrWriter.h"
#include "engine/EditorToWAV.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench: %s failed\n", what);
        std::exit(1);
    }
}

// Processor time of the whole process (every thread), user and system, in seconds.
double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Waits for a condition by sleeping, so the waiting itself costs next to nothing.
template <class Done>
void sleepUntil(Done done)
{
    while (!done())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

double conversionAlone(const std::string &amr)
{
    const double start = processorSeconds();
    auto job = std::make_shared<AmrToMp3>();
    job->convertWithUrl(amr);
    sleepUntil([&] { return job->finished(); });
    require(!job->error(), "AmrToMp3");
    return processorSeconds() - start;
}

// The editor's pre-conversion ends when its progress reaches the pre-conversion's share (one
// half for an AMR source); the job is then cancelled.
double conversionInsideEditor(const std::string &amr)
{
    const double start = processorSeconds();
    auto job = std::make_shared<EditorToWAV>();
    job->convertWithUrl(amr);
    sleepUntil([&] { return job->finished() || job->progress() >= 0.5f; });
    const double used = processorSeconds() - start;
    job->cancel();
    sleepUntil([&] { return job->finished(); });
    require(!job->error(), "Editor");
    return used;
}

} // namespace

int main(int argc, char **argv)
{
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string work = (std::filesystem::temp_directory_path() / "voicerec-bench-XXXXXX").string();
    require(mkdtemp(work.data()) != nullptr, "mkdtemp");
    setenv("VOICEREC_HOME", (work + "/home").c_str(), 1);
    QCoreApplication app(argc, argv);
    const std::string raw = work + "/speech8k.raw", amr = work + "/speech.amr";

    const std::string phrase = work + "/phrase.wav";
    require(std::system(("espeak-ng -s 150 -w " + phrase +
                         " 'The committee met on Tuesday to review the budget for the coming year.'").c_str()) == 0,
            "espeak-ng");
    require(std::system(("ffmpeg -nostdin -loglevel error -y -stream_loop -1 -i " + phrase + " -t " +
                         std::to_string(minutes * 60) + " -ac 1 -ar 8000 -f s16le " + raw).c_str()) == 0,
            "ffmpeg");
    std::vector<int16_t> samples(std::filesystem::file_size(raw) / 2);
    std::ifstream(raw, std::ios::binary).read(reinterpret_cast<char *>(samples.data()), std::streamsize(samples.size() * 2));
    AmrWriter writer;
    require(writer.open(amr) && writer.write(samples.data(), samples.size()) && writer.close(), "AmrWriter");

    std::vector<double> ratios;
    std::printf("%d minutes of AMR speech to MP3: processor seconds\n", minutes);
    std::printf("%-6s %12s %14s %8s\n", "pair", "alone", "inside editor", "ratio");
    for (int pair = 0; pair < pairs; ++pair) {
        const double alone = conversionAlone(amr);
        const double inside = conversionInsideEditor(amr);
        ratios.push_back(inside / alone);
        std::printf("%-6d %12.3f %14.3f %8.3f\n", pair + 1, alone, inside, inside / alone);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio (inside / alone): %.3f\n", ratios[ratios.size() / 2]);
    std::filesystem::remove_all(work);
    return 0;
}
