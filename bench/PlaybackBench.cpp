// Speed of the playback pipeline (decoding and the rate change with the pitch kept), the work the
// output queue's thread does for every buffer, against the ffmpeg command line doing the same to
// raw PCM on the same file, taking turns with it:
//   AudioFileDecoder                 vs  ffmpeg -i x -f s16le -y /dev/null
//   AudioFileDecoder + TimeStretch   vs  ffmpeg -i x -af atempo=1.5 -f s16le -y /dev/null
// on ten minutes (or the given minutes) of speech (espeak-ng), as M4A (AAC) and MP3 at 44.1 kHz.
// Each figure is a median of interleaved pairs with the start-up (the same on one second)
// subtracted on both sides. Usage: bench_playback [minutes=10] [pairs=5]
#include "bench/BenchSupport.h"
#include "platform/audio/TimeStretch.h"
#include "platform/media/AudioFileDecoder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Plays the file through the pipeline as fast as it goes, in the player's 100 ms buffers.
bool playThrough(const std::string &path, double tempo)
{
    AudioFileDecoder decoder;
    if (!decoder.open(path, nullptr))
        return false;
    const auto &format = decoder.format();
    TimeStretch stretch(format, tempo);
    std::vector<int16_t> buffer(size_t(format.sampleRate / 10 * format.channels));
    std::vector<int16_t> out;
    long frames;
    while ((frames = decoder.read(buffer.data(), buffer.size() / size_t(format.channels))) > 0) {
        if (tempo != 1.0)
            stretch.process(buffer.data(), size_t(frames), out);
        out.clear();
    }
    return frames == 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bench::WorkDir dir;
    std::printf("%d minutes of speech\n", minutes);
    bench::printHeader(pairs);
    for (const std::string codec : {"aac", "libmp3lame"}) {
        const std::string extension = codec == "aac" ? "m4a" : "mp3";
        const std::string path = dir.file("speech." + extension), shortPath = dir.file("short." + extension);
        for (const auto &[file, seconds] : {std::pair{path, minutes * 60.0}, std::pair{shortPath, 1.0}})
            bench::makeSpeech(dir, seconds, {"-ar", "44100", "-c:a", codec}, file);
        for (const double tempo : {1.0, 1.5}) {
            auto reference = [tempo](const std::string &input) {
                std::vector<std::string> command{"ffmpeg", "-nostdin", "-i", input};
                if (tempo != 1.0)
                    command.insert(command.end(), {"-af", "atempo=" + std::to_string(tempo)});
                command.insert(command.end(), {"-f", "s16le", "-y", "/dev/null"});
                return [command] { return bench::run(command); };
            };
            const bench::Comparison comparison{
                extension + (tempo == 1.0 ? " decode" : " decode+1.5x"),
                tempo == 1.0 ? "ffmpeg -f s16le" : "ffmpeg -af atempo=1.5 -f s16le",
                [&] { return playThrough(path, tempo); },
                reference(path),
                [&] { return playThrough(shortPath, tempo); },
                reference(shortPath),
            };
            bench::print(comparison, bench::compare(comparison, pairs));
        }
    }
    return 0;
}
