// Recording benchmark: the cost of recording each format through the whole buffer path (input
// queue, gate, writer, encoder, file) on two minutes of speech (espeak-ng), as processor time
// and a realtime factor (seconds of audio per second of processor time), against the command
// line doing the same encoding of the same speech: `lame` with the recorder's MP3 settings (no
// ReplayGain analysis on either side) and `ffmpeg` for AAC at the recorder's bit rate and for
// Apple Lossless. Each figure is a median of interleaved pairs with the start-up (the same work
// on one second) subtracted on both sides; the ratio is ours / the tool's processor time.
//
//   build/bench/recorder_bench [seconds=120] [pairs=5]

#include "bench/BenchSupport.h"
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

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace bench;

namespace {
constexpr int rate = 44100;

// Speech as the input hands it over: mono 16-bit samples at the recorder's rate.
std::vector<int16_t> speech(const WorkDir &dir, double seconds, const std::string &raw)
{
    makeSpeech(dir, seconds, {"-ar", std::to_string(rate), "-f", "s16le"}, raw);
    std::vector<int16_t> samples(std::filesystem::file_size(raw) / 2);
    std::ifstream(raw, std::ios::binary).read(reinterpret_cast<char *>(samples.data()), std::streamsize(samples.size() * 2));
    return samples;
}

// One recording of the samples, from start to the finished file.
bool record(const std::function<Recorder::Pointer<Recorder>()> &make, const std::vector<int16_t> &samples)
{
    auto clock = std::make_shared<VirtualClock>();
    AudioInputQueue::setFactory([&] { return std::make_unique<SyntheticInput>(SyntheticInput::samples(samples), clock); });
    auto recorder = make();
    recorder->start();
    clock->advance(double(samples.size()) / rate);
    recorder->stop();
    return true;
}

template <class T>
Recorder::Pointer<Recorder> make()
{
    return Recorder::create<T>();
}

struct Format {
    const char *name;
    std::function<Recorder::Pointer<Recorder>()> make;
    std::string tool;   // "" for none
    std::string encode; // the tool's command line after its input, before its output
};

// The tool's command line encoding the raw speech as the format does.
std::string toolCommand(const Format &format, const std::string &raw, const std::string &output)
{
    const std::string pcm = "-f s16le -ar 44100 -ac 1 -i " + raw;
    if (format.tool == "lame")
        return "ffmpeg -nostdin -loglevel error " + pcm + " -f wav - | " + lameCommand(rate, "-", output);
    return "ffmpeg -nostdin -loglevel error -y " + pcm + " " + format.encode + " " + output;
}

} // namespace

int main(int argc, char **argv)
{
    const double length = argc > 1 ? std::atof(argv[1]) : 120;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const WorkDir dir;
    setenv("PULSE_SERVER", "unix:/nonexistent", 1); // no tones, no device: only the encoding counts
    QCoreApplication app(argc, argv);

    const std::string raw = dir.file("speech.raw"), shortRaw = dir.file("short.raw");
    const auto samples = speech(dir, length, raw);
    const auto shortSamples = speech(dir, 1, shortRaw);
    const std::string aac = "-c:a aac -b:a " + std::to_string(AudioFileWriter::aacBitRate);
    const std::vector<Format> formats{
        {"mp3", make<MP3Recorder>, "lame", ""},
        {"aac", make<AACRecorder>, "ffmpeg aac", aac + " -f adts"},
        {"m4a", make<M4ARecorder>, "ffmpeg aac", aac + " -f ipod"},
        {"mp4", make<MP4Recorder>, "ffmpeg aac", aac + " -f mp4"},
        {"caf", make<CAFRecorder>, "ffmpeg alac", "-c:a alac -f caf"},
        {"aiff", make<AIFFRecorder>, "", ""},
        {"wav", make<WAVRecorder>, "", ""},
    };
    std::printf("%.0f s of speech, mono 16-bit at 44100 Hz\n", length);
    printHeader(pairs);
    for (const Format &format : formats) {
        const auto ours = [&] { return record(format.make, samples); };
        if (format.tool.empty()) {
            const Timing alone = measure(ours, format.name);
            std::printf("%-26s %8.3f %8.3f   %.0fx real time (processor), no reference\n\n", format.name, alone.wall,
                        alone.processor, length / alone.processor);
            continue;
        }
        const Comparison comparison{format.name,
                                    format.tool,
                                    ours,
                                    shell(toolCommand(format, raw, dir.file("tool.out"))),
                                    [&] { return record(format.make, shortSamples); },
                                    shell(toolCommand(format, shortRaw, dir.file("tool.out")))};
        const Result result = compare(comparison, pairs);
        print(comparison, result);
        std::printf("%-26s %.0fx real time (processor)\n\n", "", length / result.ours.processor);
    }
    return 0;
}
