/*
 * Shared helpers for the tests, in several groups. Scoped environment variables and self-removing
 * temporary directories. Loops that pump the Qt event loop for a time or until a condition holds.
 * Runs of external programs, on which media and speech generation through ffmpeg are built.
 * Deterministic byte mutants for fuzzing, synthetic tones and their measured frequency, and
 * simulated taps and drags at window points, which go to the deepest child under the point. A
 * check that visible controls stay inside the window without overlapping.
 */
#include "tests/support/TestSupport.h"

#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/services/MprisNowPlaying.h"
#include "tools/speech/Speech.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <iostream>

namespace {

void setVariable(const std::string &name, const std::optional<std::string> &value)
{
    // An empty value counts as unset: setVariable("X", "") removes X.
    if (value && !value->empty())
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace

namespace test {

ScopedEnvironment::ScopedEnvironment(const std::vector<std::pair<std::string, std::string>> &values)
{
    for (const auto &[name, value] : values) {
        const char *old = getenv(name.c_str());
        // A name not set before is saved as nullopt, so the destructor unsets it. One set but
        // empty before also comes back unset.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setVariable(name, value);
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (const auto &[name, value] : saved_)
        setVariable(name, value);
}

TempDir::TempDir()
{
    path_ = (std::filesystem::temp_directory_path() / "voicerec-fixture-XXXXXX").string();
    // mkdtemp fills in the X's in place. On failure the path is left empty and the destructor
    // removes nothing.
    if (!mkdtemp(path_.data()))
        path_.clear();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

std::string sourcePath(const std::string &relative)
{
    return std::string(VOICEREC_SOURCE_DIR) + "/" + relative;
}

bool runLoopUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    // A condition already true answers at once without handling any events. The timeout is checked
    // only between passes, each pass handling up to 10 ms of events and then sleeping 1 ms.
    while (!done()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Objects deleted later from outside any event loop (test code) go here too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

void runLoopFor(std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Objects deleted later from outside any event loop (test code) go here too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
}

namespace {
// Runs argv to its end. Answers "" when it exited with 0, else what went wrong: its exit code,
// or which program could not be started, crashed or did not end in two minutes, and why.
std::string runToEnd(QProcess &process, const std::vector<std::string> &argv)
{
    QStringList arguments;
    // argv[0] is the program, and the rest are its arguments.
    for (size_t i = 1; i < argv.size(); ++i)
        arguments << QString::fromStdString(argv[i]);
    process.start(QString::fromStdString(argv[0]), arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return argv[0] + ": " + process.errorString().toStdString();
    // A normal exit with a nonzero code is reported as, for example, "exit 2".
    if (process.exitCode() != 0)
        return "exit " + std::to_string(process.exitCode());
    return "";
}
} // namespace

bool run(const std::vector<std::string> &argv)
{
    QProcess process;
    // Merged channels let a failure print the program's output and errors together, in the order
    // written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const std::string failure = runToEnd(process, argv);
    if (!failure.empty())
        std::cerr << process.readAll().toStdString() << failure << "\n";
    return failure.empty();
}

std::string output(const std::vector<std::string> &argv, std::string *errors)
{
    QProcess process;
    const std::string failure = runToEnd(process, argv);
    std::string text = process.readAllStandardError().toStdString();
    if (!failure.empty())
        text = failure + ": " + text;
    if (errors)
        *errors = text;
    // Standard output comes back even when the run failed. Errors, when wanted, get the standard
    // error, prefixed with the failure when there was one.
    return process.readAllStandardOutput().toStdString();
}

namespace {

bool convert(std::vector<std::string> input, const std::vector<std::string> &outputOptions, const std::string &path)
{
    // -nostdin keeps ffmpeg from reading the test's input, and -y lets it overwrite path.
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), input.begin(), input.end());
    argv.insert(argv.end(), outputOptions.begin(), outputOptions.end());
    argv.push_back(path);
    return run(argv);
}

} // namespace

bool makeMedia(const std::string &lavfiSource, const std::vector<std::string> &outputOptions,
               const std::string &path)
{
    return convert({"-f", "lavfi", "-i", lavfiSource}, outputOptions, path);
}

bool makeSpeech(const std::string &text, const std::vector<std::string> &outputOptions, const std::string &path)
{
    const TempDir dir;
    // The intermediate voice.wav lives in a temporary directory removed when dir goes out of
    // scope.
    return speech::make(text, dir.file("voice.wav"), {}, outputOptions, path);
}

void writeFile(const std::string &path, const std::string &content)
{
    // The file is truncated first. A file that cannot be opened is left unwritten without any
    // error.
    std::ofstream(path, std::ios::binary) << content;
}

namespace {
std::string mutated(const std::string &seed, std::mt19937 &random)
{
    std::string bytes = seed;
    // at() answers 0 for an empty string, so the erase, insert and resize below stay within range.
    const auto at = [&] { return bytes.empty() ? 0 : size_t(random() % bytes.size()); };
    // Each mutant gets 1 to 4 changes, each of a kind drawn from the five below.
    for (unsigned changes = 1 + random() % 4; changes > 0; --changes) {
        switch (random() % 5) {
        case 0: // a byte overwritten
            if (!bytes.empty())
                bytes[at()] = char(random());
            break;
        case 1: // a byte at an extreme, where counts and sizes lie most
            if (!bytes.empty())
                bytes[at()] = random() % 2 ? '\0' : '\xFF';
            break;
        case 2: { // a run cut out
            const size_t from = at();
            // The run is 0 to 15 bytes and is clipped at the end of the string.
            bytes.erase(from, random() % 16);
            break;
        }
        case 3: { // a run repeated
            const size_t from = at();
            bytes.insert(from, bytes.substr(from, random() % 16));
            break;
        }
        default: // the end cut
            // The new length is below the old one: 100 bytes become at most 99, and an empty
            // string stays empty.
            bytes.resize(at());
            break;
        }
    }
    return bytes;
}
} // namespace

void forEachMutant(const std::vector<std::string> &seeds, size_t count, const std::function<void(const std::string &)> &use)
{
    // A value that is not a number parses as 0 and gives no mutants.
    if (const char *asked = std::getenv("VOICEREC_FUZZ_MUTANTS"))
        count = std::strtoull(asked, nullptr, 10);
    // A fixed seed makes each run produce the same mutants, so a failing one comes back on the
    // next run.
    std::mt19937 random(20261215);
    for (size_t i = 0; i < count && !seeds.empty(); ++i)
        use(mutated(seeds[random() % seeds.size()], random));
}

void installMprisNowPlaying()
{
    NowPlaying::setShared(nullptr);
    // The old provider is released before the new one is constructed.
    NowPlaying::setShared(std::make_unique<MprisNowPlaying>());
}

bool temporaryIsEmpty()
{
    return runLoopUntil([] { return FileOps::listDirectory(Paths::temporary()).empty(); });
}

std::vector<int16_t> tone(double frequency, int sampleRate, int channels, size_t frames)
{
    std::vector<int16_t> samples(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        // An amplitude of 16384 is half of full scale, and every channel of a frame gets the same
        // value.
        const auto value = int16_t(std::lround(16384 * std::sin(2 * M_PI * frequency * double(i) / sampleRate)));
        std::fill_n(samples.begin() + std::ptrdiff_t(i) * channels, channels, value);
    }
    return samples;
}

double measuredFrequency(const std::vector<int16_t> &samples, int sampleRate, int channels)
{
    double first = -1;
    double last = -1;
    int crossings = 0;
    // Only the first channel of each frame is read, stepping a frame at a time.
    for (size_t i = size_t(channels); i < samples.size(); i += size_t(channels)) {
        const double before = samples[i - size_t(channels)];
        const double now = samples[i];
        if (before < 0 && now >= 0) {
            // The crossing is placed between the two frames by linear interpolation: -100 at frame
            // 9 and 300 at frame 10 give 10 - 300/400 = 9.25.
            const double at = double(i / size_t(channels)) - now / (now - before);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // n upward crossings span n - 1 periods, so the frequency is periods over frames times the
    // rate. Fewer than two crossings answer 0.
    return crossings < 2 ? 0 : (crossings - 1) * double(sampleRate) / (last - first);
}

QWidget *tap(QWidget *window, QPoint point)
{
    // The deepest visible child under the point gets the click, as a real tap would, and the
    // window gets it when there is none.
    QWidget *target = window->childAt(point);
    if (!target)
        target = window;
    const QPoint local = target->mapFrom(window, point);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
    return target;
}

QWidget *tapCenter(QWidget *view)
{
    QWidget *window = view->window();
    // The click goes to whatever lies at the view's center, which can be a widget covering the
    // view. The widget that got it is answered.
    return tap(window, view->mapTo(window, view->rect().center()));
}

double rms(std::span<const int16_t> samples)
{
    double sum = 0;
    for (const int16_t sample : samples)
        sum += double(sample) * sample;
    // An empty span answers 0.
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

void screenshot(QWidget *widget, const std::string &name)
{
    // The folder is made relative to the current working directory.
    std::filesystem::create_directories("screenshots");
    widget->grab().save(QString::fromStdString("screenshots/" + name + ".png"));
}

std::vector<std::string> layoutFaults(QWidget *window, const std::vector<NamedView> &controls, int overhang,
                                      int sharedBorder)
{
    std::vector<std::string> faults;
    std::vector<std::pair<std::string, QRect>> shown;
    for (const auto &[name, control] : controls) {
        if (!control || !control->isVisibleTo(window))
            continue;
        const QRect frame(control->mapTo(window, QPoint(0, 0)), control->size());
        // Controls may stick out sideways by overhang pixels, but not at all vertically.
        if (!window->rect().adjusted(-overhang, 0, overhang, 0).contains(frame))
            faults.push_back(name + " leaves the window");
        for (const auto &[other, otherFrame] : shown)
            if (frame.intersected(otherFrame).width() > sharedBorder)
                faults.push_back(name + " over " + other);
        shown.emplace_back(name, frame);
    }
    return faults;
}

void drag(QWidget *window, QPoint from, QPoint to, bool hold)
{
    QWidget *target = window->childAt(from);
    if (!target)
        target = window;
    const auto local = [&](QPoint point) { return target->mapFrom(window, point); };
    // Press, move and release all go to the widget under the starting point, as a real grab would
    // keep them.
    QTest::mousePress(target, Qt::LeftButton, {}, local(from));
    if (hold)
        runLoopFor(std::chrono::milliseconds(20)); // a press timer of 0 s fires
    // One move halfway is the only motion between press and release.
    QTest::mouseMove(target, local((from + to) / 2));
    QTest::mouseRelease(target, Qt::LeftButton, {}, local(to));
    runLoopFor(std::chrono::milliseconds(20));
}

} // namespace test
