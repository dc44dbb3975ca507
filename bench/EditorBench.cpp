// Editor benchmark: ten minutes of speech recorded as the recorder makes it (AAC in M4A, mono,
// 44100 Hz, 64 kbit/s) through the editor's trim (10 % to 90 %) and volume (1.5) job into each
// output, against the ffmpeg command line making the same range, gain, rate, codec, bit rate and
// container (for MP3, ffmpeg decoding into lame with the app's LAME settings; for AMR, into sox's
// AMR-NB encoder at 4.75 kbit/s), taking turns with it. Each figure is a median of interleaved
// pairs with the start-up (the same job on two seconds) subtracted on both sides; the outputs'
// lengths and levels are printed side by side. Then the peak memory of one run of each side, on
// that input and on one six times as long (an hour by default): what grows with the length.
//
//   build/bench/editor_bench [seconds=600] [pairs=7] [OUTPUT...]   (WAV, M4A, …; all without)
//
// With pairs 0, only our side runs, once per output, for a profiler (perf record).

#include "bench/BenchSupport.h"
#include "engine/EditorToAAC.h"
#include "engine/EditorToAIFF.h"
#include "engine/EditorToAMR.h"
#include "engine/EditorToCAF.h"
#include "engine/EditorToM4A.h"
#include "engine/EditorToM4R.h"
#include "engine/EditorToMP3.h"
#include "engine/EditorToMP4.h"
#include "engine/EditorToWAV.h"
#include "platform/core/ProcessMemory.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace bench;

namespace {

struct Output {
    const char *name;
    std::function<std::shared_ptr<Editor>()> make;
    std::string tool;   // the reference's tools
    std::string encode; // what follows the decoded, trimmed and amplified audio in the shell command
};

template <class T>
std::shared_ptr<Editor> make()
{
    return std::make_shared<T>();
}

// Runs the editor's trim and volume job on source and keeps its output as kept.
bool edit(const Output &output, const std::string &source, double length, const std::string &kept)
{
    auto job = output.make();
    job->setStartTime(length * 0.1);
    job->setEndTime(length * 0.9);
    job->setVolumeZoom(1.5f);
    return runEditor(*job, source, kept);
}

// The same range and gain through ffmpeg, then the output's encoding.
std::string reference(const Output &output, const std::string &source, double length, const std::string &kept)
{
    return "ffmpeg -nostdin -loglevel error -y -ss " + std::to_string(length * 0.1) + " -to " +
           std::to_string(length * 0.9) + " -i " + source + " -af volume=1.5 -ac 1 " + output.encode + " " + kept;
}

} // namespace

int main(int argc, char **argv)
{
    ProcessMemory::mapLargeBlocks(); // as the app does
    const double length = argc > 1 ? std::atof(argv[1]) : 600;
    const int pairs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 7;
    constexpr double kShort = 2;
    const WorkDir dir;
    QCoreApplication app(argc, argv);
    const std::string source = dir.file("recording.m4a"), shortSource = dir.file("short.m4a");
    const std::vector<std::string> recorder{"-ar", "44100", "-c:a", "aac", "-b:a", "64k", "-f", "ipod"};
    makeSpeech(dir, length, recorder, source);
    makeSpeech(dir, kShort, recorder, shortSource);

    const std::string aac = "-ar 44100 -c:a aac -b:a 44100";
    const std::string lame = "-ar 44100 -f wav - | " + lameCommand(44100, "-", "");
    const std::vector<Output> outputs{
        {"WAV", make<EditorToWAV>, "ffmpeg", "-ar 44100 -c:a pcm_s16le"},
        {"AIFF", make<EditorToAIFF>, "ffmpeg", "-ar 44100 -c:a pcm_s16be"},
        {"CAF", make<EditorToCAF>, "ffmpeg", "-ar 44100 -c:a alac"},
        {"M4A", make<EditorToM4A>, "ffmpeg", aac + " -f ipod"},
        {"M4R", make<EditorToM4R>, "ffmpeg", aac + " -f ipod"},
        {"MP4", make<EditorToMP4>, "ffmpeg", aac + " -f mp4"},
        {"AAC", make<EditorToAAC>, "ffmpeg", aac + " -f adts"},
        {"MP3", make<EditorToMP3>, "ffmpeg | lame", lame},
        {"AMR", make<EditorToAMR>, "ffmpeg | sox", "-ar 8000 -f s16le - | sox -t raw -r 8000 -e signed -b 16 -c 1 - -t amr-nb -C 0"},
    };
    std::printf("trim 10%%-90%% + volume 1.5 of %.0f s of speech, AAC in M4A\n", length);
    if (pairs > 0)
        printHeader(pairs);
    const std::vector<std::string> names(argv + std::min(argc, 3), argv + argc);
    std::vector<const Output *> chosen;
    for (const Output &output : outputs)
        if (names.empty() || std::find(names.begin(), names.end(), output.name) != names.end())
            chosen.push_back(&output);
    for (const Output *output : chosen) {
        const std::string ours = dir.file(std::string("ours.") + output->name);
        const std::string theirs = dir.file(std::string("ffmpeg.") + output->name);
        const std::string scratch = dir.file(std::string("short.") + output->name);
        if (pairs == 0) {
            require(edit(*output, source, length, ours), std::string("editor ") + output->name);
            continue;
        }
        const Comparison comparison{
            std::string("editor ") + output->name,
            output->tool,
            [&] { return edit(*output, source, length, ours); },
            shell(reference(*output, source, length, theirs)),
            [&] { return edit(*output, shortSource, kShort, scratch); },
            shell(reference(*output, shortSource, kShort, scratch)),
        };
        print(comparison, compare(comparison, pairs));
        std::printf("%-26s %s\n\n", "", matchNote(dir, ours, theirs).c_str());
    }
    if (pairs == 0)
        return 0;

    // Memory: the same edit of an input six times as long, so what grows with the length shows.
    const double longLength = 6 * length;
    const std::string longSource = dir.file("long.m4a");
    makeSpeech(dir, longLength, recorder, longSource);
    std::printf("peak memory in MiB, one run each at %.0f s and %.0f s of input, load %.1f\n", length, longLength,
                loadAverage());
    for (const Output *output : chosen) {
        const std::string kept = dir.file(std::string("memory.") + output->name);
        double peaks[2][2];
        int column = 0;
        for (const auto &[input, seconds] : {std::pair{source, length}, std::pair{longSource, longLength}}) {
            peaks[0][column] = peakMemoryOf([&] { return edit(*output, input, seconds, kept); },
                                            std::string("editor ") + output->name);
            peaks[1][column++] = peakMemoryOfCommand(dir, reference(*output, input, seconds, kept));
        }
        std::printf("%-26s %7.1f -> %7.1f (%+.1f)   %-26s %7.1f -> %7.1f (%+.1f)\n",
                    (std::string("editor ") + output->name).c_str(), peaks[0][0], peaks[0][1], peaks[0][1] - peaks[0][0],
                    output->tool.c_str(), peaks[1][0], peaks[1][1], peaks[1][1] - peaks[1][0]);
    }
    return 0;
}
