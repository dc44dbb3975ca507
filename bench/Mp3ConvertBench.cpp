// Speed of the MP3 converters on ten minutes of speech, against the reference command-line
// tools on the same audio in the same run:
//   AmrToMp3   (decode AMR, encode MP3 at 8000 Hz)  vs  ffmpeg -i x.amr -c:a libmp3lame -q:a 4
//   AudioToMp3 (read, mix down, encode at 44100 Hz) vs  lame -V 4 -m m on the same WAV
//                                                    and ffmpeg (decode to WAV) + lame for M4A
// Each figure is the best of three runs (wall clock). Usage: bench_mp3_convert [minutes]
#include "engine/AmrToMp3.h"
#include "engine/AmrWriter.h"
#include "engine/AudioToMp3.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

bool run(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const auto &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failure = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return failure == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench: %s failed\n", what);
        std::exit(1);
    }
}

// The best wall-clock time of three runs, in seconds.
double best(const std::function<bool()> &work, const char *what)
{
    double fastest = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        require(work(), what);
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return fastest;
}

bool convert(ToMp3 &job, const std::string &path)
{
    job.convertWithUrl(path);
    while (!job.finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !job.error() && !job.cancelled();
}

template <class Job>
bool convertWith(const std::string &path)
{
    return convert(*std::make_shared<Job>(), path);
}

void report(const char *name, double seconds, double audioSeconds, const char *reference, double referenceSeconds)
{
    std::printf("%-34s %8.3f s  %7.1fx real time\n", name, seconds, audioSeconds / seconds);
    std::printf("%-34s %8.3f s  %7.1fx real time\n", reference, referenceSeconds, audioSeconds / referenceSeconds);
    std::printf("%-34s %8.3f  (ours / reference; lower is faster)\n\n", "ratio", seconds / referenceSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const double audioSeconds = minutes * 60.0;
    std::string work = (std::filesystem::temp_directory_path() / "voicerec-bench-XXXXXX").string();
    require(mkdtemp(work.data()) != nullptr, "mkdtemp");
    setenv("VOICEREC_HOME", (work + "/home").c_str(), 1);
    QCoreApplication app(argc, argv);
    auto file = [&](const char *name) { return work + "/" + name; };

    // Ten minutes of speech: a spoken paragraph repeated.
    require(run({"espeak-ng", "-s", "150", "-w", file("phrase.wav"),
                 "The committee met on Tuesday to review the budget for the coming year. "
                 "Several members asked for more detail on travel costs, and the chair agreed "
                 "to circulate a revised summary before the next meeting in March."}),
            "espeak-ng");
    const std::string length = std::to_string(minutes * 60);
    auto loop = [&](const std::vector<std::string> &output) {
        std::vector<std::string> args{"ffmpeg", "-nostdin", "-y", "-stream_loop", "-1", "-i", file("phrase.wav"), "-t", length, "-ac", "1"};
        args.insert(args.end(), output.begin(), output.end());
        return run(args);
    };
    require(loop({"-ar", "44100", file("speech.wav")}), "ffmpeg wav");
    require(loop({"-ar", "44100", "-c:a", "aac", "-b:a", "64k", file("speech.m4a")}), "ffmpeg m4a");
    require(loop({"-ar", "8000", "-f", "s16le", file("speech8k.raw")}), "ffmpeg raw");

    std::vector<int16_t> samples(std::filesystem::file_size(file("speech8k.raw")) / 2);
    std::ifstream(file("speech8k.raw"), std::ios::binary).read(reinterpret_cast<char *>(samples.data()), std::streamsize(samples.size() * 2));
    const double amrWrite = best([&] {
        AmrWriter writer;
        return writer.open(file("speech.amr")) && writer.write(samples.data(), samples.size()) && writer.close();
    }, "AmrWriter");
    std::printf("%d minutes of speech\n\n", minutes);
    std::printf("%-34s %8.3f s  %7.1fx real time\n\n", "AmrWriter (encode AMR 4.75k)", amrWrite, audioSeconds / amrWrite);

    report("AmrToMp3", best([&] { return convertWith<AmrToMp3>(file("speech.amr")); }, "AmrToMp3"), audioSeconds,
           "ffmpeg amr -> libmp3lame -q:a 4",
           best([&] { return run({"ffmpeg", "-nostdin", "-y", "-i", file("speech.amr"), "-ar", "8000", "-ac", "1", "-c:a", "libmp3lame", "-q:a", "4", file("ref-amr.mp3")}); }, "ffmpeg amr"));

    report("AudioToMp3 (WAV)", best([&] { return convertWith<AudioToMp3>(file("speech.wav")); }, "AudioToMp3 wav"), audioSeconds,
           "lame -V 4 -m m (WAV)",
           best([&] { return run({"lame", "--quiet", "-V", "4", "-m", "m", file("speech.wav"), file("ref-wav.mp3")}); }, "lame"));

    report("AudioToMp3 (M4A)", best([&] { return convertWith<AudioToMp3>(file("speech.m4a")); }, "AudioToMp3 m4a"), audioSeconds,
           "ffmpeg m4a -> wav, lame -V 4 -m m",
           best([&] {
               return run({"ffmpeg", "-nostdin", "-y", "-i", file("speech.m4a"), "-ac", "1", file("decoded.wav")}) &&
                      run({"lame", "--quiet", "-V", "4", "-m", "m", file("decoded.wav"), file("ref-m4a.mp3")});
           }, "ffmpeg + lame"));

    std::filesystem::remove_all(work);
    return 0;
}
