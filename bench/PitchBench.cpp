// Speed of the voice change's pitch shifter against sox and Rubber Band on the same speech.
//
//   pitch_bench [speech.wav] [--runs N] [--no-rubberband]
//
// Without a file it speaks ten minutes of English with espeak-ng (mono, 16 bits, 44100 Hz).
// Each tool shifts the whole file up an octave (factor 2.0) and by a fifth (1.5, the "child"
// voice), WAV file in and WAV file out; the figures are the best wall and processor times of the
// runs (Rubber Band, a minute a run, runs once). A ratio below 1.0 means the shifter is faster
// than the tool.
#include "engine/PitchShifter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a program with its arguments (no shell), its output discarded; answers whether it exited 0.
bool run(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Processor time of this process and its finished children, user and system.
double processorSeconds()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        for (const timeval &t : {usage.ru_utime, usage.ru_stime})
            total += double(t.tv_sec) + double(t.tv_usec) / 1e6;
    }
    return total;
}

// The best wall time and the best processor time of the runs. On a busy machine the processor
// time is the steadier figure.
struct Timing {
    double wall = INFINITY;
    double processor = INFINITY;

    void measure(const std::function<bool()> &work)
    {
        const auto start = Clock::now();
        const double startProcessor = processorSeconds();
        if (!work()) {
            std::fprintf(stderr, "a run failed\n");
            std::exit(1);
        }
        processor = std::min(processor, processorSeconds() - startProcessor);
        wall = std::min(wall, std::chrono::duration<double>(Clock::now() - start).count());
    }
};

void report(const char *name, const Timing &reference, const Timing &ours)
{
    std::printf("  %-22s wall %6.2f s, ratio %.2f; processor %6.2f s, ratio %.2f\n", name, reference.wall,
                ours.wall / reference.wall, reference.processor, ours.processor / reference.processor);
}

// The WAV files here are the canonical 44-byte-header mono 16-bit ones sox writes; the header is
// copied as it is. Answers the number of samples, or 0 when the file is not one of them.
size_t waveSamples(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    char header[44];
    if (!in.read(header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0)
        return 0;
    return (fs::file_size(path) - sizeof header) / 2;
}

// Streams the file through the shifter as the editor does (blocks of 8192 samples, in place),
// as sox streams it through its effect.
bool shiftFile(const std::string &inPath, const std::string &outPath, float factor)
{
    std::ifstream in(inPath, std::ios::binary);
    std::ofstream out(outPath, std::ios::binary);
    char header[44];
    if (!in.read(header, sizeof header) || !out.write(header, sizeof header))
        return false;
    resetPitchShifter();
    std::vector<int16_t> block(8192);
    while (in) {
        in.read(reinterpret_cast<char *>(block.data()), std::streamsize(block.size() * 2));
        const auto count = int32_t(in.gcount() / 2);
        shiftPitch(factor, count, 2048, 4, 44100, block.data(), block.data());
        out.write(reinterpret_cast<const char *>(block.data()), std::streamsize(count) * 2);
    }
    return bool(out);
}

std::string makeSpeech(const fs::path &dir)
{
    const std::string spoken = dir / "spoken.wav";
    const std::string speech = dir / "speech.wav";
    const char *text = "Recording a voice memo is simple. Press the red button, speak clearly into the microphone, "
                       "and press it again to stop. The recording appears in the list, where you can play it, trim "
                       "it, share it or change its voice to sound like a child, a woman or a man. Longer recordings "
                       "such as lectures and meetings work just as well.";
    if (!run({"espeak-ng", "-w", spoken, text})
        || !run({"sox", spoken, "-r", "44100", "-c", "1", "-b", "16", speech, "repeat", "40", "trim", "0", "600"})) {
        std::fprintf(stderr, "could not make the speech with espeak-ng and sox\n");
        std::exit(1);
    }
    return speech;
}

} // namespace

int main(int argc, char **argv)
{
    std::string input;
    int runs = 3;
    bool rubberband = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-rubberband"))
            rubberband = false;
        else
            input = argv[i];
    }
    std::string dirTemplate = fs::temp_directory_path() / "bench-pitch-XXXXXX";
    if (!mkdtemp(dirTemplate.data()))
        return 1;
    const fs::path dir = dirTemplate;
    if (input.empty())
        input = makeSpeech(dir);
    const size_t samples = waveSamples(input);
    if (samples == 0) {
        std::fprintf(stderr, "%s is not a mono 16-bit WAV file\n", input.c_str());
        return 1;
    }
    const std::string output = dir / "out.wav";
    std::printf("input: %s, %.1f s of audio, best of %d runs\n", input.c_str(), double(samples) / 44100, runs);

    struct Case {
        float factor;
        const char *cents; // sox pitch
        std::vector<std::string> rubberband;
    };
    const std::vector<Case> cases{{2.0f, "1200", {"-p", "12"}}, {1.5f, "702", {"-f", "1.5"}}};
    for (const Case &c : cases) {
        // The shifter and sox take turns, so that both see the same load on a busy machine.
        Timing ours, sox, band;
        for (int i = 0; i < runs; ++i) {
            ours.measure([&] { return shiftFile(input, output, c.factor); });
            sox.measure([&] { return run({"sox", input, output, "pitch", c.cents}); });
        }
        std::printf("factor %.1f: shiftPitch wall %.2f s, processor %.2f s\n", c.factor, ours.wall, ours.processor);
        report((std::string("sox pitch ") + c.cents).c_str(), sox, ours);
        if (rubberband) {
            std::vector<std::string> command{"rubberband"};
            command.insert(command.end(), c.rubberband.begin(), c.rubberband.end());
            command.insert(command.end(), {input, output});
            band.measure([&] { return run(command); });
            report(("rubberband " + c.rubberband[0] + " " + c.rubberband[1]).c_str(), band, ours);
        }
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
