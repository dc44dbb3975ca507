// Speed of the MP3 converters on ten minutes of speech (espeak-ng), against command lines that do
// the same work with the same LAME settings (the app's: VBR quality 4, 16 to 320 kbit/s, mono,
// filter widths of the sample rate, no ReplayGain analysis), taking turns with them:
//   AudioToMp3 on a WAV  vs  lame (reads the WAV, encodes)
//   AudioToMp3 on an M4A vs  ffmpeg decoding to WAV | lame (decode, encode)
//   AmrToMp3             vs  ffmpeg decoding the AMR to WAV | lame
// Every figure is a median of interleaved pairs with the start-up (the same commands on one
// second of speech) subtracted on both sides; the outputs are compared byte for byte.
//
//   build/bench/bench_mp3_convert [minutes=10] [pairs=5]
#include "bench/BenchSupport.h"
#include "engine/AmrToMp3.h"
#include "engine/AmrWriter.h"
#include "engine/AudioToMp3.h"
#include "platform/core/FileOps.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace bench;

namespace {

bool convert(ToMp3 &job, const std::string &path)
{
    job.convertWithUrl(path);
    job.waitUntilFinished();
    return !job.error() && !job.cancelled();
}

// Converts path with a fresh job of the kind and keeps its output as kept.
template <class Job>
std::function<bool()> converter(const std::string &path, const std::string &kept)
{
    return [path, kept] {
        auto job = std::make_shared<Job>();
        return convert(*job, path) && FileOps::replace(job->audioURL(), kept) == 0;
    };
}

std::string decodeToWav(const std::string &input, int rate)
{
    return "ffmpeg -nostdin -loglevel error -i " + input + " -ac 1 -ar " + std::to_string(rate) + " -f wav - | ";
}

// An AMR file of the speech: the app's own AMR writer on 8000 Hz PCM.
void writeAmr(const WorkDir &dir, double seconds, const std::string &path)
{
    const std::string raw = dir.file("speech8k.raw");
    makeSpeech(dir, seconds, {"-ar", "8000", "-f", "s16le"}, raw);
    std::vector<int16_t> samples(std::filesystem::file_size(raw) / 2);
    std::ifstream(raw, std::ios::binary).read(reinterpret_cast<char *>(samples.data()), std::streamsize(samples.size() * 2));
    AmrWriter writer;
    require(writer.open(path) && writer.write(samples.data(), samples.size()) && writer.close(), "AmrWriter");
}

} // namespace

int main(int argc, char **argv)
{
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const WorkDir dir;
    QCoreApplication app(argc, argv);
    auto f = [&](const std::string &name) { return dir.file(name); };

    for (const auto &[suffix, seconds] : {std::pair<std::string, double>{"", minutes * 60.0}, {"-short", 1.0}}) {
        makeSpeech(dir, seconds, {"-ar", "44100"}, f("speech" + suffix + ".wav"));
        makeSpeech(dir, seconds, {"-ar", "44100", "-c:a", "aac", "-b:a", "64k"}, f("speech" + suffix + ".m4a"));
        writeAmr(dir, seconds, f("speech" + suffix + ".amr"));
    }

    struct Case {
        Comparison comparison;
        std::string ours, theirs;
    };
    const std::vector<Case> cases{
        {{"AudioToMp3 (WAV)", "lame", converter<AudioToMp3>(f("speech.wav"), f("ours-wav.mp3")),
          shell(lameCommand(44100, f("speech.wav"), f("lame-wav.mp3"))), converter<AudioToMp3>(f("speech-short.wav"), f("short.mp3")),
          shell(lameCommand(44100, f("speech-short.wav"), f("short-ref.mp3")))},
         f("ours-wav.mp3"), f("lame-wav.mp3")},
        {{"AudioToMp3 (M4A)", "ffmpeg (M4A to WAV) | lame", converter<AudioToMp3>(f("speech.m4a"), f("ours-m4a.mp3")),
          shell(decodeToWav(f("speech.m4a"), 44100) + lameCommand(44100, "-", f("lame-m4a.mp3"))),
          converter<AudioToMp3>(f("speech-short.m4a"), f("short.mp3")),
          shell(decodeToWav(f("speech-short.m4a"), 44100) + lameCommand(44100, "-", f("short-ref.mp3")))},
         f("ours-m4a.mp3"), f("lame-m4a.mp3")},
        {{"AmrToMp3", "ffmpeg (AMR to WAV) | lame", converter<AmrToMp3>(f("speech.amr"), f("ours-amr.mp3")),
          shell(decodeToWav(f("speech.amr"), 8000) + lameCommand(8000, "-", f("lame-amr.mp3"))),
          converter<AmrToMp3>(f("speech-short.amr"), f("short.mp3")),
          shell(decodeToWav(f("speech-short.amr"), 8000) + lameCommand(8000, "-", f("short-ref.mp3")))},
         f("ours-amr.mp3"), f("lame-amr.mp3")},
    };
    std::printf("%d minutes of speech to MP3\n", minutes);
    printHeader(pairs);
    for (const Case &c : cases) {
        print(c.comparison, compare(c.comparison, pairs));
        std::printf("%-26s %s\n\n", "", matchNote(dir, c.ours, c.theirs).c_str());
    }
    return 0;
}
