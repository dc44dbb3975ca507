// Speed of the voice change's pitch shifter against sox and Rubber Band on the same speech.
//
//   pitch_bench [speech.wav] [--runs N] [--no-rubberband]
//
// Without a file it speaks ten minutes of English with espeak-ng (mono, 16 bits, 44100 Hz).
// Each tool shifts the whole file up an octave (factor 2.0) and by a fifth (1.5, the "child"
// voice), WAV file in and WAV file out; the figure is the best wall time of the runs (Rubber
// Band, a minute a run, runs once). A ratio below 1.0 means the shifter is faster than the tool.
#include "engine/PitchShifter.h"

#include <fcntl.h>
#include <spawn.h>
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

double bestSeconds(int runs, const std::function<bool()> &work)
{
    double best = INFINITY;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if (!work()) {
            std::fprintf(stderr, "a run failed\n");
            std::exit(1);
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// The WAV files here are the canonical 44-byte-header mono 16-bit ones sox writes.
struct Wave {
    std::string header;
    std::vector<int16_t> samples;
};

bool readWave(const std::string &path, Wave &wave)
{
    std::ifstream in(path, std::ios::binary);
    wave.header.resize(44);
    if (!in.read(wave.header.data(), 44) || wave.header.compare(0, 4, "RIFF") != 0)
        return false;
    const auto bytes = fs::file_size(path) - 44;
    wave.samples.resize(bytes / 2);
    return bool(in.read(reinterpret_cast<char *>(wave.samples.data()), std::streamsize(wave.samples.size() * 2)));
}

bool writeWave(const std::string &path, const Wave &wave)
{
    std::ofstream out(path, std::ios::binary);
    out.write(wave.header.data(), std::streamsize(wave.header.size()));
    out.write(reinterpret_cast<const char *>(wave.samples.data()), std::streamsize(wave.samples.size() * 2));
    return bool(out);
}

// Reads, shifts in the editor's way (blocks of 8192 samples, in place) and writes.
bool shiftFile(const std::string &in, const std::string &out, float factor)
{
    Wave wave;
    if (!readWave(in, wave))
        return false;
    resetPitchShifter();
    constexpr size_t kBlock = 8192;
    for (size_t done = 0; done < wave.samples.size(); done += kBlock) {
        const auto count = int32_t(std::min(kBlock, wave.samples.size() - done));
        int16_t *block = wave.samples.data() + done;
        shiftPitch(factor, count, 2048, 4, 44100, block, block);
    }
    return writeWave(out, wave);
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
    Wave probe;
    if (!readWave(input, probe)) {
        std::fprintf(stderr, "%s is not a mono 16-bit WAV file\n", input.c_str());
        return 1;
    }
    const std::string output = dir / "out.wav";
    std::printf("input: %s, %.1f s of audio, best of %d runs\n", input.c_str(), probe.samples.size() / 44100.0, runs);

    struct Case {
        float factor;
        const char *cents; // sox pitch
        std::vector<std::string> rubberband;
    };
    const std::vector<Case> cases{{2.0f, "1200", {"-p", "12"}}, {1.5f, "702", {"-f", "1.5"}}};
    for (const Case &c : cases) {
        const double ours = bestSeconds(runs, [&] { return shiftFile(input, output, c.factor); });
        const double sox = bestSeconds(runs, [&] { return run({"sox", input, output, "pitch", c.cents}); });
        std::printf("factor %.1f: shiftPitch %.2f s, sox pitch %s %.2f s, ratio %.2f", c.factor, ours, c.cents, sox, ours / sox);
        if (rubberband) {
            std::vector<std::string> command{"rubberband"};
            command.insert(command.end(), c.rubberband.begin(), c.rubberband.end());
            command.insert(command.end(), {input, output});
            const double band = bestSeconds(1, [&] { return run(command); });
            std::printf(", rubberband %s %s %.2f s, ratio %.2f", c.rubberband[0].c_str(), c.rubberband[1].c_str(), band, ours / band);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
