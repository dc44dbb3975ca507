// Speed of the playback pipeline (decoding and the rate change with the pitch kept), the work the
// output queue's thread does for every buffer, against the ffmpeg command line doing the same to
// raw PCM on the same file in the same run:
//   AudioFileDecoder                 vs  ffmpeg -i x -f s16le -y /dev/null
//   AudioFileDecoder + TimeStretch   vs  ffmpeg -i x -af atempo=1.5 -f s16le -y /dev/null
// on ten minutes (or the given minutes) of a tone with noise, as M4A (AAC) and MP3 at 44.1 kHz.
// Each figure is the best of three runs (wall clock). Usage: bench_playback [minutes]
#include "platform/audio/TimeStretch.h"
#include "platform/media/AudioFileDecoder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

bool run(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start("ffmpeg", QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

double bestOfThree(const std::function<bool()> &work)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work()) {
            std::fprintf(stderr, "bench: a run failed\n");
            std::exit(1);
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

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
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 10;
    QTemporaryDir dir;
    const std::string source = "sine=frequency=440:duration=" + std::to_string(minutes * 60);
    std::printf("%d minutes of audio, best of three runs\n", minutes);
    std::printf("%-6s %-12s %10s %10s %8s\n", "file", "work", "ours s", "ffmpeg s", "ratio");
    for (const char *codec : {"aac", "libmp3lame"}) {
        const QString path = dir.filePath(codec == std::string("aac") ? "speech.m4a" : "speech.mp3");
        if (!run({"-f", "lavfi", "-i", QString::fromStdString(source), "-f", "lavfi", "-i",
                  "anoisesrc=amplitude=0.05:duration=" + QString::number(minutes * 60), "-filter_complex", "amix=inputs=2",
                  "-ar", "44100", "-ac", "1", "-c:a", codec, path})) {
            std::fprintf(stderr, "bench: ffmpeg could not make the input\n");
            return 1;
        }
        for (const double tempo : {1.0, 1.5}) {
            QStringList reference{"-i", path};
            if (tempo != 1.0)
                reference << "-af" << "atempo=" + QString::number(tempo);
            reference << "-f" << "s16le" << "/dev/null";
            const double ours = bestOfThree([&] { return playThrough(path.toStdString(), tempo); });
            const double theirs = bestOfThree([&] { return run(reference); });
            std::printf("%-6s %-12s %10.3f %10.3f %8.2f\n", path.section('.', -1).toUtf8().constData(),
                        tempo == 1.0 ? "decode" : "decode+1.5x", ours, theirs, ours / theirs);
        }
    }
    return 0;
}
