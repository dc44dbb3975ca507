#pragma once

// What the benchmarks share: running the reference tools, making speech with espeak-ng, and
// timing our side and a reference in interleaved pairs, so that both see the same load.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Editor;

namespace bench {

// Runs a program with its arguments (no shell), its output discarded; answers whether it exited 0.
bool run(const std::vector<std::string> &argv);
// A shell command line as a run (for pipes between the reference tools).
std::function<bool()> shell(const std::string &command);
// The lame command line with the app's MP3 settings at the rate (VBR quality 4, 16 to 320 kbit/s,
// mono, filter widths of the rate, no ReplayGain analysis), reading a WAV file or "-".
std::string lameCommand(int rate, const std::string &input, const std::string &output);
// Ends the program with a message when a step failed.
void require(bool ok, const std::string &what);
// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> values);

// A private folder for one benchmark run, removed at the end; VOICEREC_HOME points inside it, so
// the app's private temporary directory lies in it too.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir &) = delete;
    WorkDir &operator=(const WorkDir &) = delete;

    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A spoken English paragraph (espeak-ng) repeated to the given length, mono, converted by ffmpeg
// with the given output options (rate, codec, container) into path.
void makeSpeech(const WorkDir &dir, double seconds, const std::vector<std::string> &outputOptions, const std::string &path);

// Runs an editor job on source to its end and keeps its output as kept; answers whether it
// succeeded. The app's private temporary directory is emptied after it. The wait sleeps until
// the job ends, so that waking to poll it does not count as the job's processor time.
bool runEditor(Editor &job, const std::string &source, const std::string &kept);

// The wall-clock and processor time (every thread of this process and the children it waited
// for, user and system) of one run.
struct Timing {
    double wall = 0;
    double processor = 0;
};
Timing measure(const std::function<bool()> &work, const std::string &what);

// The peak resident memory in MiB of a run on our side (this process's high-water mark, reset to
// what is resident when the run starts) and of a reference command line (its largest process,
// measured by GNU time).
double peakMemoryOf(const std::function<bool()> &work, const std::string &what);
double peakMemoryOfCommand(const WorkDir &dir, const std::string &command);

// One comparison: our side and the reference doing the same work. When the start-up pair is
// given (the same commands on a short input), its median times are subtracted from both sides,
// so that a tool's process start (and our job's fixed set-up) does not count as work.
struct Comparison {
    std::string name;
    std::string reference;
    std::function<bool()> ours;
    std::function<bool()> theirs;
    std::function<bool()> oursStartup;
    std::function<bool()> theirsStartup;
};

// The medians of the pairs: each pair runs both sides back to back, the side that goes first
// alternating; ratios are ours / reference (below 1.0, we are faster).
struct Result {
    Timing ours;
    Timing theirs;
    double wallRatio = 0;
    double processorRatio = 0;
    double load = 0; // the one-minute load average when the last pair ended
};
Result compare(const Comparison &comparison, int pairs);

// The machine's one-minute load average (runnable and waiting threads).
double loadAverage();

// The header of the table print() writes rows of.
void printHeader(int pairs);
void print(const Comparison &comparison, const Result &result);

// The length in seconds and the RMS level in dBFS of a file's audio, decoded by ffmpeg as mono
// 16-bit PCM at its own rate: for checking that both sides made the same audio.
struct Level {
    double seconds = 0;
    double rmsDb = 0;
};
Level levelOf(const WorkDir &dir, const std::string &path);
// Whether two files hold the same bytes.
bool sameBytes(const std::string &a, const std::string &b);
// A line telling whether two outputs match: the same bytes, or the same length and level.
std::string matchNote(const WorkDir &dir, const std::string &ours, const std::string &theirs);

} // namespace bench
