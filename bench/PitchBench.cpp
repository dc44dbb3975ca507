// Speed of the voice change against sox on ten minutes of speech (espeak-ng, mono, 16 bits,
// 44100 Hz, WAV in and WAV out), at each factor the app offers (0.75, 1.25 and 1.5):
//   - the pitch shifter alone, streamed over the file in the editor's calls (four read buffers of
//     8000 samples each), against
//     `sox … pitch CENTS`;
//   - the whole voice-change job (EditorToWAV: reading, the stage's time scaling and level 0.4,
//     the shift, the WAV file) against `sox … pitch CENTS` (the target's reference) and against
//     sox doing all of the job's work (`tempo`, `vol 0.4`, `pitch`).
// Each figure is a median of interleaved pairs with the start-up (the same work on one second)
// subtracted on both sides. The shifter alone shares each block's frames among `threads` threads
// (0: as many as the machine's load leaves idle processors for, up to four; 1: the calling
// thread alone); the job's shifter always chooses by the load. Factors after the threads limit
// the run to them. With pairs 0, only our side runs, once per factor, for a profiler (perf record).
//
//   build/bench/pitch_bench [minutes=10] [pairs=7] [threads=0] [FACTOR...]
#include "bench/BenchSupport.h"
#include "engine/EditorToWAV.h"
#include "engine/PitchShifter.h"
#include "platform/media/AssetReader.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

using namespace bench;

namespace {

// Streams a canonical 44-byte-header WAV file through the shifter as the editor does (its calls'
// blocks, in place); the header is copied as it is.
bool shiftFile(const std::string &inPath, const std::string &outPath, float factor, int32_t threads)
{
    std::ifstream in(inPath, std::ios::binary);
    std::ofstream out(outPath, std::ios::binary);
    char header[44];
    if (!in.read(header, sizeof header) || std::memcmp(header, "RIFF", 4) != 0 || !out.write(header, sizeof header))
        return false;
    PitchShifter shifter(threads);
    std::vector<int16_t> block(size_t(AssetReader::kSamplesPerBuffer) * Editor::kBuffersPerShift);
    while (in) {
        in.read(reinterpret_cast<char *>(block.data()), std::streamsize(block.size() * 2));
        const auto count = int32_t(in.gcount() / 2);
        shifter.shiftPitch(factor, count, 2048, 4, 44100, block.data(), block.data());
        out.write(reinterpret_cast<const char *>(block.data()), std::streamsize(count) * 2);
    }
    return bool(out);
}

// The whole voice-change job on source, its output kept as kept.
bool changeVoice(const std::string &source, float factor, const std::string &kept)
{
    auto job = std::make_shared<EditorToWAV>();
    job->setIsPitch(true);
    job->setPitchShift(factor);
    return runEditor(*job, source, kept);
}

// The length factor of the job's time-scaling stage for a voice.
double lengthFactor(float factor)
{
    return factor < 1 ? 1.05 : factor < 1.5f ? 0.95 : 0.9;
}

std::function<bool()> sox(const std::string &in, const std::string &out, const std::vector<std::string> &effects)
{
    std::vector<std::string> command{"sox", in, out};
    command.insert(command.end(), effects.begin(), effects.end());
    return [command] { return run(command); };
}

} // namespace

int main(int argc, char **argv)
{
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int pairs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 7;
    const int32_t threads = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    std::vector<float> factors;
    for (int i = 4; i < argc; ++i)
        factors.push_back(std::strtof(argv[i], nullptr));
    if (factors.empty())
        factors = {0.75f, 1.25f, 1.5f};
    const WorkDir dir;
    QCoreApplication app(argc, argv);
    const std::string input = dir.file("speech.wav"), shortInput = dir.file("short.wav");
    makeSpeech(dir, minutes * 60.0, {"-ar", "44100"}, input);
    makeSpeech(dir, 1, {"-ar", "44100"}, shortInput);
    const std::string ours = dir.file("ours.wav"), theirs = dir.file("sox.wav"), scratch = dir.file("scratch.wav");

    std::printf("%d minutes of speech, WAV to WAV, shifter threads %d (0: by the load; the job's: %d now)\n", minutes,
                threads, PitchShifter().threads());
    if (pairs > 0)
        printHeader(pairs);
    for (const float factor : factors) {
        if (pairs == 0) {
            require(shiftFile(input, ours, factor, threads), "shiftPitch");
            require(changeVoice(input, factor, ours), "voice change");
            continue;
        }
        const std::string cents = std::to_string(std::lround(1200 * std::log2(factor)));
        const std::vector<std::string> pitch{"pitch", cents};
        const std::vector<std::string> whole{"tempo", std::to_string(1 / lengthFactor(factor)), "vol", "0.4", "pitch", cents};
        char name[40];
        std::snprintf(name, sizeof name, "shiftPitch %.2f", factor);
        const Comparison shifter{name,
                                 "sox pitch " + cents,
                                 [&] { return shiftFile(input, ours, factor, threads); },
                                 sox(input, theirs, pitch),
                                 [&] { return shiftFile(shortInput, scratch, factor, threads); },
                                 sox(shortInput, scratch, pitch)};
        print(shifter, compare(shifter, pairs));
        std::snprintf(name, sizeof name, "voice change %.2f", factor);
        for (const auto &effects : {pitch, whole}) {
            std::string reference = "sox";
            for (const auto &word : effects)
                reference += " " + word;
            const Comparison job{name,
                                 reference,
                                 [&] { return changeVoice(input, factor, ours); },
                                 sox(input, theirs, effects),
                                 [&] { return changeVoice(shortInput, factor, scratch); },
                                 sox(shortInput, scratch, effects)};
            print(job, compare(job, pairs));
        }
        std::printf("%-26s %s\n\n", "", matchNote(dir, ours, theirs).c_str());
    }
    return 0;
}
