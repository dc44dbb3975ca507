#pragma once

#include <QPoint>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace test {

// A directory removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets environment variables (an empty value unsets one) and puts back what they were.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>> &values);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The path of a file or folder of the source tree, from its path below the root.
std::string sourcePath(const std::string &relative);

// Runs the Qt event loop until done() answers true or the timeout passes; returns done().
bool runLoopUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs the event loop for the given time.
void runLoopFor(std::chrono::milliseconds duration);

// Runs a command (no shell) and answers whether it exited with 0; its output is discarded
// unless it fails, in which case it goes to stderr with what went wrong (the exit code, or
// which program could not be started or did not end, and why).
bool run(const std::vector<std::string> &argv);
// Runs a command (no shell) and answers its standard output; errors, when given, receives its
// standard error, after what went wrong ("exit N: ", "PROGRAM: why: ") when it did not exit
// with 0.
std::string output(const std::vector<std::string> &argv, std::string *errors = nullptr);
// Makes a media file with the ffmpeg command line from a lavfi source, e.g.
// makeMedia("sine=frequency=440:duration=3", {"-ar", "44100", "-ac", "1"}, "/tmp/x.wav").
bool makeMedia(const std::string &lavfiSource, const std::vector<std::string> &outputOptions,
               const std::string &path);
// Makes a media file of spoken English: espeak-ng speaks the text and ffmpeg converts it with
// the output options, e.g. makeSpeech("Hello.", {"-ar", "8000", "-ac", "1"}, "/tmp/x.wav").
bool makeSpeech(const std::string &text, const std::vector<std::string> &outputOptions, const std::string &path);

void writeFile(const std::string &path, const std::string &content);
// Whether the app's temporary folder is empty, or becomes so while the event loop runs (a
// cancelled job's clean-up runs on the main thread).
bool temporaryIsEmpty();

// A bounded fuzz round: use is called with count variants of the seeds, each a copy of one with
// a few random changes (bytes overwritten, often with 0x00 or 0xFF, a run cut out or repeated,
// the end cut), drawn from a fixed seed so a round is the same every time. $VOICEREC_FUZZ_MUTANTS,
// when set, gives the count instead (a longer round under a sanitizer).
void forEachMutant(const std::vector<std::string> &seeds, size_t count, const std::function<void(const std::string &)> &use);

// A sine tone of interleaved 16-bit samples (the same on every channel), amplitude 0.5.
std::vector<int16_t> tone(double frequency, int sampleRate, int channels, size_t frames);
// The frequency of a tone in interleaved 16-bit samples, from the spacing of its rising zero
// crossings on the first channel; 0 when there are fewer than two.
double measuredFrequency(const std::vector<int16_t> &samples, int sampleRate, int channels);
// The root mean square of 16-bit samples, in sample units (32768 is full scale); 0 for none.
double rms(std::span<const int16_t> samples);

// A tap as a user makes it: hit-tested from the top-level window at a point in window
// coordinates (views whose touches are off, hidden views and views covered by others are not
// hit), then pressed and released on the view found. Answers that view.
QWidget *tap(QWidget *window, QPoint point);
// A tap at the centre of a view, hit-tested from its window like any other.
QWidget *tapCenter(QWidget *view);
// A drag as the mouse makes it, on the view under from (window coordinates): a press at from,
// held a moment when hold is set, a move half way, a release at to.
void drag(QWidget *window, QPoint from, QPoint to, bool hold = false);
// Saves what the widget shows as screenshots/NAME.png in the working directory, for a person
// to look at.
void screenshot(QWidget *widget, const std::string &name);
// A control of a screen, with the name the faults below give it.
using NamedView = std::pair<std::string, QWidget *>;
// What a look at a screenshot would find wrong with the controls: each one shown (the others
// are skipped) must lie inside the window, or at most overhang points past its left or right
// edge, and overlap no other shown one by more than sharedBorder points across. One line per
// fault ("NAME leaves the window", "NAME over OTHER"); none when the layout is sound.
std::vector<std::string> layoutFaults(QWidget *window, const std::vector<NamedView> &controls, int overhang = 0,
                                      int sharedBorder = 0);

// Installs the desktop's now-playing display (MPRIS on the session bus) as the shared one, as
// FakeNowPlaying::install() does the fake: the previous display gives up the bus name first, so
// that the new one can take it.
void installMprisNowPlaying();

// For a run of many tests in one process (--in-one-process): how to put back process-wide state
// that a library keeps, as at a start. Every registered reset runs before each test, after the
// test has its own app home and fresh settings (the store's tests register the store's reset).
void addResetBeforeEachTest(std::function<void()> reset);

} // namespace test
