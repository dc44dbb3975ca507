/*
 * Provides the machinery the benchmarks share: a private work folder with VOICEREC_HOME inside it,
 * speech from espeak-ng and ffmpeg, child runs of the reference tools, and timing of our side
 * against a reference. compare times the optional start-up pairs first, then the real pairs, both
 * through interleave, which alternates the side that goes first. Each run goes through measure,
 * which records wall time and the processor time of this process and its waited-for children.
 * Per-pair ratios of start-up-subtracted times are reduced to medians. Peak memory comes from the
 * kernel's high-water mark for our side and from GNU time for commands, and levelOf and matchNote
 * check that both sides made matching audio.
 */
#include "bench/BenchSupport.h"

#include "engine/Editor.h"
#include "platform/core/FileOps.h"
#include "platform/media/MediaLog.h"
#include "tools/speech/Speech.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <sys/resource.h>
#include <thread>

namespace bench {

namespace {

double processorSeconds()
{
    double total = 0;
    // RUSAGE_CHILDREN is included because the reference tools run as child processes; without it
    // their work would count as zero. It covers only children already waited for, which run() has
    // done by the time measure reads it.
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        for (const timeval &t : {usage.ru_utime, usage.ru_stime})
            total += double(t.tv_sec) + double(t.tv_usec) / 1e6;
    }
    return total;
}

} // namespace

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // The vector is taken by value, so sorting leaves the caller's copy alone. For example,
    // {3,1,2} gives 2, {4,1,3,2} gives (2+3)/2 = 2.5, and an empty vector gives 0.
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

// Median wall and processor times of runs that take turns with the other side's.
struct Series {
    std::vector<double> wall;
    std::vector<double> processor;

    void add(const Timing &t)
    {
        wall.push_back(t.wall);
        processor.push_back(t.processor);
    }
    // Wall and processor medians are taken separately, so they may come from different runs.
    Timing median() const { return {bench::median(wall), bench::median(processor)}; }
};

// Both sides, pair by pair, the first side alternating.
void interleave(int pairs, const std::function<bool()> &ours, const std::function<bool()> &theirs,
                Series &oursSeries, Series &theirsSeries)
{
    for (int pair = 0; pair < pairs; ++pair) {
        // With three pairs the order is ours first, reference first, ours first. Index i of both
        // series always holds the same pair's runs, which compare relies on when it forms ratios.
        if (pair % 2 == 0) {
            oursSeries.add(measure(ours, "our side"));
            theirsSeries.add(measure(theirs, "the reference"));
        } else {
            theirsSeries.add(measure(theirs, "the reference"));
            oursSeries.add(measure(ours, "our side"));
        }
    }
}

// Whether the file at path begins with the given bytes.
bool startsWith(const std::string &path, const std::string &prefix)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(prefix.size(), '\0');
    // A file shorter than the prefix fails the read and answers false.
    return in.read(head.data(), std::streamsize(head.size())) && head == prefix;
}

} // namespace

bool run(const std::vector<std::string> &argv)
{
    return speech::run(argv, false);
}

std::function<bool()> shell(const std::string &command)
{
    // The command is captured by value, so the returned function stays valid after the caller's
    // string is gone.
    return [command] { return run({"sh", "-c", command}); };
}

std::string lameCommand(int rate, const std::string &input, const std::string &output)
{
    // lame takes filter widths this large in hertz.
    const std::string width = std::to_string(rate);
    return "lame --quiet --noreplaygain -V 4 -b 16 -B 320 -m m --lowpass-width " + width + " --highpass-width " + width +
           " " + input + " " + output;
}

void require(bool ok, const std::string &what)
{
    if (ok)
        return;
    std::fprintf(stderr, "bench: %s failed\n", what.c_str());
    std::exit(1);
}

WorkDir::WorkDir()
{
    path_ = (std::filesystem::temp_directory_path() / "voicerec-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place inside path_'s buffer, so path_ then names the folder
    // it created.
    require(mkdtemp(path_.data()) != nullptr, "mkdtemp");
    setenv("VOICEREC_HOME", file("home").c_str(), 1);
    MediaLog::quietUnlessAsked();
}

WorkDir::~WorkDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; if removal fails, the folder is
    // simply left behind.
    std::filesystem::remove_all(path_, ignored);
}

void makeSpeech(const WorkDir &dir, double seconds, const std::vector<std::string> &outputOptions, const std::string &path)
{
    std::vector<std::string> mono{"-ac", "1"};
    mono.insert(mono.end(), outputOptions.begin(), outputOptions.end());
    require(speech::make("Recording a voice memo is simple. Press the red button, speak clearly into the microphone, "
                         "and press it again to stop. The committee met on Tuesday to review the budget for the "
                         "coming year; several members asked for more detail on travel costs, and the chair agreed "
                         "to circulate a revised summary before the next meeting in March.",
                         dir.file("phrase.wav"), {.wordsPerMinute = 150, .seconds = seconds}, mono, path),
            "espeak-ng and ffmpeg making speech");
}

bool runEditor(Editor &job, const std::string &source, const std::string &kept)
{
    job.convertWithUrl(source);
    job.waitUntilFinished();
    // Short-circuiting means replace is called only for a job that finished without error or
    // cancellation. clearFiles runs whether or not the job succeeded.
    const bool ok = !job.error() && !job.cancelled() && FileOps::replace(job.outputAudioURL(), kept) == 0;
    Editor::clearFiles();
    return ok;
}

Timing measure(const std::function<bool()> &work, const std::string &what)
{
    // The steady clock is used so that wall time is unaffected by changes to the system clock.
    const auto start = std::chrono::steady_clock::now();
    const double startProcessor = processorSeconds();
    require(work(), what);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            processorSeconds() - startProcessor};
}

namespace {

long residentPeakKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

} // namespace

double peakMemoryOf(const std::function<bool()> &work, const std::string &what)
{
    // What earlier runs freed goes back to the system first, so that the peak starts from what is
    // in use, not from what an earlier run left in the allocator; writing 5 there resets the
    // process's high-water mark to what is resident now.
    malloc_trim(0);
    require(bool(std::ofstream("/proc/self/clear_refs") << "5"), "resetting the peak memory");
    require(work(), what);
    // The value is converted from KiB to MiB, so 51200 KiB reads as 50.0.
    return double(residentPeakKiB()) / 1024;
}

double peakMemoryOfCommand(const WorkDir &dir, const std::string &command)
{
    // A program started from this process inherits its peak as its own at exec; GNU time's child
    // starts afresh from time's small image, so time reports the command's own peak.
    const std::string report = dir.file("peak.txt");
    require(run({"time", "-f", "%M", "-o", report, "sh", "-c", command}), command);
    long peak = 0;
    // GNU time's %M is the largest resident size in KiB. If the report cannot be read, peak stays
    // 0.
    std::ifstream(report) >> peak;
    return double(peak) / 1024;
}

Result compare(const Comparison &c, int pairs)
{
    Series startOurs, startTheirs;
    // Without a start-up pair both series stay empty, their medians are 0, and nothing is
    // subtracted.
    if (c.oursStartup && c.theirsStartup)
        interleave(pairs, c.oursStartup, c.theirsStartup, startOurs, startTheirs);
    const Timing oursFixed = startOurs.median();
    const Timing theirsFixed = startTheirs.median();

    Series ours, theirs;
    interleave(pairs, c.ours, c.theirs, ours, theirs);
    std::vector<double> wallRatios, processorRatios;
    for (int i = 0; i < pairs; ++i) {
        // A ratio is formed for each pair, so that it compares runs made back to back. For
        // example, ours 3.0 s with 0.2 s fixed against theirs 5.0 s with 0.6 s fixed gives 2.8 /
        // 4.4 ≈ 0.64.
        wallRatios.push_back((ours.wall[i] - oursFixed.wall) / (theirs.wall[i] - theirsFixed.wall));
        processorRatios.push_back((ours.processor[i] - oursFixed.processor) / (theirs.processor[i] - theirsFixed.processor));
    }
    Result result;
    result.ours = ours.median();
    result.theirs = theirs.median();
    result.ours.wall -= oursFixed.wall;
    result.ours.processor -= oursFixed.processor;
    result.theirs.wall -= theirsFixed.wall;
    result.theirs.processor -= theirsFixed.processor;
    result.wallRatio = median(wallRatios);
    result.processorRatio = median(processorRatios);
    // The load is read after the last pair has run.
    result.load = loadAverage();
    return result;
}

double loadAverage()
{
    double load = 0;
    // getloadavg answers how many samples it filled; -1 marks a load it could not read.
    return getloadavg(&load, 1) == 1 ? load : -1;
}

void printHeader(int pairs)
{
    std::printf("median of %d interleaved pairs, start-up subtracted; ratio = ours / reference; %d processors, load %.1f\n",
                pairs, int(std::thread::hardware_concurrency()), loadAverage());
    std::printf("%-26s %8s %8s %7s   %-40s %8s %8s %7s\n", "ours", "wall s", "cpu s", "", "reference", "wall s",
                "cpu s", "");
}

void print(const Comparison &c, const Result &r)
{
    std::printf("%-26s %8.3f %8.3f %7s   %-40s %8.3f %8.3f\n", c.name.c_str(), r.ours.wall, r.ours.processor, "",
                c.reference.c_str(), r.theirs.wall, r.theirs.processor);
    std::printf("%-26s processor ratio %.2f, wall ratio %.2f, load %.1f\n", "", r.processorRatio, r.wallRatio, r.load);
    std::fflush(stdout);
}

Level levelOf(const WorkDir &dir, const std::string &path)
{
    const std::string pcm = dir.file("level.raw");
    // sox's AMR encoder marks silence with comfort-noise frames, which FFmpeg's decoder skips:
    // AMR is decoded by sox, which plays them, so both sides are measured over their whole length.
    const bool amr = startsWith(path, "#!AMR\n");
    // ffmpeg is told to produce mono at 8000 Hz, and sox decodes AMR-NB, which is 8000 Hz mono, so
    // count / 8000 gives seconds on both paths.
    const std::vector<std::string> decode =
        amr ? std::vector<std::string>{"sox", "-t", "amr-nb", path, "-t", "raw", "-e", "signed", "-b", "16", pcm}
            : std::vector<std::string>{"ffmpeg", "-nostdin", "-y", "-i", path, "-ac", "1", "-ar", "8000", "-f", "s16le", pcm};
    require(run(decode), "decoding " + path);
    std::ifstream in(pcm, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const size_t count = bytes.size() / 2;
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        int16_t sample;
        std::memcpy(&sample, bytes.data() + 2 * i, 2);
        sum += double(sample) * sample;
    }
    // The RMS is scaled to full scale 32768. A constant sample of 16384 gives an RMS of 0.5, which
    // is about -6.02 dBFS. Silence or no samples gives -INFINITY.
    const double rms = count ? std::sqrt(sum / double(count)) / 32768 : 0;
    return {double(count) / 8000, rms > 0 ? 20 * std::log10(rms) : -INFINITY};
}

bool sameBytes(const std::string &a, const std::string &b)
{
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    // Both files must open, and the four-iterator form of std::equal also requires equal lengths.
    return first && second && std::equal(std::istreambuf_iterator<char>(first), {}, std::istreambuf_iterator<char>(second), {});
}

std::string matchNote(const WorkDir &dir, const std::string &ours, const std::string &theirs)
{
    if (sameBytes(ours, theirs))
        return "outputs: the same bytes";
    const Level a = levelOf(dir, ours), b = levelOf(dir, theirs);
    char note[160];
    // snprintf truncates the note to the 160-byte buffer.
    std::snprintf(note, sizeof note, "outputs: %.3f s at %.2f dBFS (ours), %.3f s at %.2f dBFS (reference)", a.seconds,
                  a.rmsDb, b.seconds, b.rmsDb);
    return note;
}

} // namespace bench
