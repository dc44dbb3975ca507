/*
 * Tests the MP3 side of the engine: Mp3Encoder on its own, then AmrToMp3 and AudioToMp3 jobs
 * started with convertWithUrl and driven by pumping the event loop until finished(). After each
 * run the test checks the job's started, cancelled and error flags and its progress. It then
 * decodes the output with ffmpeg to check that the file has a VBR tag and the right length. Cancel
 * tests hold every job at half progress through JobsHeldAt, so a cancel always lands before the
 * end. Unreadable sources must end in error() and leave no file.
 */
#include "engine/AmrToMp3.h"
#include "engine/AudioToMp3.h"
#include "engine/Mp3Encoder.h"
#include "platform/core/FileOps.h"
#include "platform/media/ExactDuration.h"
#include "tests/support/AmrFiles.h"
#include "tests/support/JobHold.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

bool hasVbrTag(const std::string &path)
{
    // A missing or unreadable file reads as an empty string, so it has no tag; "Xing" and "Info"
    // are the two identifiers a LAME/Xing header frame carries.
    const std::string head = FileOps::readFile(path).value_or("").substr(0, 200);
    return head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos;
}

// A whole MP3 file: it starts with a frame carrying the VBR tag, decodes without a single
// error, and plays for the given length (the decoder drops the encoder's delay and padding that
// the tag states).
void expectMp3(const std::string &path, double seconds, int rate)
{
    ASSERT_TRUE(FileOps::exists(path));
    EXPECT_TRUE(hasVbrTag(path));
    const test::TempDir dir;
    const std::string pcm = dir.file("decoded.raw");
    // -xerror makes ffmpeg fail on the first decoding error, so one damaged frame fails the check;
    // the output is mono signed 16-bit little-endian samples.
    ASSERT_TRUE(test::run({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path, "-f", "s16le", "-ac", "1", pcm}));
    // Two bytes per sample: 30 s at 8000 Hz is 480000 bytes. The 2 ms tolerance is 16 samples at
    // 8000 Hz, and a missing output counts as 0 s.
    EXPECT_NEAR(double(FileOps::fileSize(pcm).value_or(0)) / 2 / rate, seconds, 0.002);
}

void waitUntilFinished(const ToMp3 &job)
{
    // The 60 s limit bounds a hung job. An ASSERT here only leaves this helper, so callers go on
    // checking after a timeout.
    ASSERT_TRUE(test::runLoopUntil([&] { return job.finished(); }, std::chrono::seconds(60)));
    // Let a deletion posted to the main thread run.
    test::runLoopFor(std::chrono::milliseconds(20));
}

// A conversion that runs to its end.
void expectConverted(ToMp3 &job, const std::string &source)
{
    job.convertWithUrl(source);
    waitUntilFinished(job);
    EXPECT_TRUE(job.started());
    EXPECT_FALSE(job.cancelled());
    EXPECT_FALSE(job.error());
    // Exactly 1.0f, not just close to it, for a run that reached its end.
    EXPECT_EQ(job.progress(), 1.0f);
}

// A source the job cannot read: it ends with error() before starting and leaves no file.
void expectRefused(const std::shared_ptr<ToMp3> &job, const std::string &source)
{
    job->convertWithUrl(source);
    waitUntilFinished(*job);
    EXPECT_TRUE(job->error());
    EXPECT_FALSE(job->started());
    EXPECT_FALSE(job->cancelled());
    // The output path is known before any conversion, so it can be checked for a job that never
    // started.
    EXPECT_FALSE(FileOps::exists(job->audioURL()));
}

} // namespace

TEST(Mp3Encoder, EncodesBlocksLargerThanItsOutputAreaAndTagsTheFile)
{
    test::TempDir dir;
    // 30 s at 8000 Hz is 240000 samples of a sine with a period of about 62.8 samples (about 127
    // Hz) at amplitude 5000.
    std::vector<int16_t> samples(8000 * 30);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(5000 * std::sin(double(i) / 10));
    Mp3Encoder mp3(16000);
    ASSERT_TRUE(mp3.open(dir.file("out.mp3"), 8000)) << mp3.error();
    // All 240000 samples go in a single write call; close must then flush the rest and write the
    // tag frame.
    ASSERT_TRUE(mp3.write(samples.data(), samples.size())) << mp3.error();
    ASSERT_TRUE(mp3.close()) << mp3.error();
    expectMp3(dir.file("out.mp3"), 30, 8000);
}

TEST(Mp3Encoder, ReportsAnOutputThatCannotBeCreated)
{
    test::TempDir dir;
    Mp3Encoder mp3(16000);
    // The parent directory does not exist, so open fails; write and close on the unopened encoder
    // must fail too.
    EXPECT_FALSE(mp3.open(dir.file("missing/out.mp3"), 44100));
    EXPECT_FALSE(mp3.error().empty());
    const int16_t samples[1152] = {};
    EXPECT_FALSE(mp3.write(samples, 1152));
    EXPECT_FALSE(mp3.close());
}

TEST(Mp3Encoder, ReportsAFullDisk)
{
    if (!FileOps::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    std::vector<int16_t> samples(44100 * 5, 1000);
    Mp3Encoder mp3(88200);
    // /dev/full opens fine but every write fails with ENOSPC, so the failure may show in write or
    // only when close flushes; both are folded into one result.
    ASSERT_TRUE(mp3.open("/dev/full", 44100));
    const bool written = mp3.write(samples.data(), samples.size()) && mp3.close();
    EXPECT_FALSE(written);
    EXPECT_FALSE(mp3.error().empty());
}

TEST(AmrToMp3, ConvertsARecordingWithItsLength)
{
    test::TempDir dir;
    // frames are 20 ms AMR frames, so makeAmr gets frames / 50 seconds.
    struct Case {
        int frames;
        double duration; // the job's own, whole seconds
        double seconds;  // of the MP3: every chunk is 200 ms
    };
    // 500 frames are 10 s in either measure. 54 frames are 1.08 s: a whole second for duration()
    // and six 200 ms chunks (1.2 s) for the MP3. 3 frames are 0.06 s: 0 and one 0.2 s chunk.
    for (const Case c : {Case{500, 10, 10.0}, Case{54, 1, 1.2}, Case{3, 0, 0.2}}) {
        SCOPED_TRACE(c.frames);
        const std::string source = dir.file("in.amr");
        test::makeAmr(source, c.frames / 50.0);
        auto job = std::make_shared<AmrToMp3>();
        expectConverted(*job, source);
        EXPECT_EQ(job->duration(), c.duration);
        // Unlike duration(), currentTime() is the exact length of the frames read.
        EXPECT_DOUBLE_EQ(job->currentTime(), c.frames / 50.0);
        expectMp3(job->audioURL(), c.seconds, 8000);
        // Each case reuses the same job output path, so clearing it also keeps the next case from
        // passing on a stale file.
        job->clearFiles();
        EXPECT_FALSE(FileOps::exists(job->audioURL()));
    }
}

TEST(AmrToMp3, ConvertsTheWholeFramesOfAFileCutInsideAFrame)
{
    test::TempDir dir;
    const std::string source = dir.file("cut.amr");
    test::makeAmr(source, 2);
    // Keeps the 6-byte header and 60 frames of 13 bytes, then 5 bytes of the 61st. The 60 whole
    // frames are exactly 1.2 s, which the MP3 must match, so the partial frame is dropped without
    // an error.
    ASSERT_EQ(::truncate(source.c_str(), 6 + 13 * 60 + 5), 0);
    auto job = std::make_shared<AmrToMp3>();
    expectConverted(*job, source);
    expectMp3(job->audioURL(), 1.2, 8000);
}

TEST(ToMp3, CancelAtAnyMomentLeavesNoOutput)
{
    test::TempDir dir;
    const std::string amr = dir.file("long.amr");
    test::makeAmr(amr, 20);
    ASSERT_TRUE(test::makeMedia("sine=frequency=300:duration=20", {"-ar", "44100", "-ac", "1"}, dir.file("long.wav")));
    const std::pair<std::function<std::shared_ptr<ToMp3>()>, std::string> jobs[] = {
        {[] { return std::make_shared<AmrToMp3>(); }, amr},
        {[] { return std::make_shared<AudioToMp3>(); }, dir.file("long.wav")},
    };
    const std::pair<const char *, std::function<bool(const ToMp3 &)>> moments[] = {
        {"immediately", [](const ToMp3 &) { return true; }},
        {"once started", [](const ToMp3 &job) { return job.started(); }},
        {"halfway", [](const ToMp3 &job) { return job.progress() >= 0.5f; }},
    };
    // Every job waits halfway until its cancel, so none ends before the moment comes.
    test::JobsHeldAt halfway(0.5f);
    for (const auto &[make, source] : jobs) {
        for (const auto &[moment, reached] : moments) {
            SCOPED_TRACE(source + ", " + moment);
            auto job = make();
            job->convertWithUrl(source);
            ASSERT_TRUE(test::runLoopUntil([&] { return reached(*job); }));
            // Taken before the cancel: progress may not fall back after it (checked below) and
            // must stay under 1.
            const float progress = job->progress();
            job->cancel();
            waitUntilFinished(*job);
            EXPECT_TRUE(job->cancelled());
            EXPECT_FALSE(job->error());
            EXPECT_LT(job->progress(), 1.0f);
            EXPECT_GE(job->progress(), progress);
            EXPECT_FALSE(FileOps::exists(job->audioURL()));
        }
    }
}

TEST(AmrToMp3, BadInputsEndInTheJobsError)
{
    test::TempDir dir;
    // An empty file, a header cut short of its magic, plain text, and a path that is never
    // written.
    test::writeFile(dir.file("empty.amr"), "");
    test::writeFile(dir.file("cut.amr"), "#!AM");
    test::writeFile(dir.file("text.amr"), "Just some words.\n");
    for (const char *name : {"empty.amr", "cut.amr", "text.amr", "missing.amr"}) {
        SCOPED_TRACE(name);
        expectRefused(std::make_shared<AmrToMp3>(), dir.file(name));
    }
}

TEST(AmrToMp3, AJobDroppedByItsCallerRunsToItsEnd)
{
    test::TempDir dir;
    const std::string source = dir.file("in.amr");
    test::makeAmr(source, 20);
    auto job = std::make_shared<AmrToMp3>();
    // Read before the last reference is dropped, as the job cannot be asked afterwards.
    const std::string output = job->audioURL();
    std::weak_ptr<AmrToMp3> watch = job;
    job->convertWithUrl(source);
    job.reset();
    // The weak pointer expires only once the job object is destroyed, so this waits for the job to
    // finish and release itself. Its output must outlive it as a whole 20 s MP3.
    ASSERT_TRUE(test::runLoopUntil([&] { return watch.expired(); }, std::chrono::seconds(60)));
    expectMp3(output, 20, 8000);
}

// A source file of each kind a user may import: every recording format, a stereo file at
// another rate, and a movie with sound.
struct Source {
    std::string name;
    // An ffmpeg lavfi graph; an empty one makes the source an AMR recording instead.
    std::string lavfi;
    std::vector<std::string> options;
};

// Lets gtest print a parameter by its format name.
void PrintTo(const Source &source, std::ostream *out)
{
    *out << source.name;
}

class AudioToMp3Source : public testing::TestWithParam<Source> {};

const std::string tone = "sine=frequency=440:duration=3";

// Two entries share "m4a", so the instantiation appends the index to keep the test names unique.
// The mov graph has two labelled outputs, one picture and one tone.
const Source sources[] = {
    {"wav", tone, {"-ar", "44100", "-ac", "1", "-c:a", "pcm_s16le"}},
    {"aiff", tone, {"-ar", "44100", "-ac", "1", "-c:a", "pcm_s16be"}},
    {"caf", tone, {"-ar", "44100", "-ac", "1", "-c:a", "alac"}},
    {"m4a", tone, {"-ar", "44100", "-ac", "1", "-c:a", "aac"}},
    {"mp4", tone, {"-ar", "44100", "-ac", "1", "-c:a", "aac"}},
    {"aac", tone, {"-ar", "44100", "-ac", "1", "-c:a", "aac"}},
    {"mp3", tone, {"-ar", "44100", "-ac", "1", "-c:a", "libmp3lame"}},
    {"amr", "", {}},
    {"m4a", tone, {"-ar", "48000", "-ac", "2", "-c:a", "aac"}},
    {"mov", "testsrc=size=160x120:rate=10:duration=3[out0];sine=frequency=300:duration=3[out1]", {"-c:v", "mpeg4", "-c:a", "aac"}},
};

TEST_P(AudioToMp3Source, ConvertsTheAudioWithItsLength)
{
    const Source &format = GetParam();
    test::TempDir dir;
    const std::string source = dir.file("source." + format.name);
    if (format.lavfi.empty())
        test::makeAmr(source, 3);
    else
        ASSERT_TRUE(test::makeMedia(format.lavfi, format.options, source));

    auto job = std::make_shared<AudioToMp3>();
    expectConverted(*job, source);
    // The expected length is measured from the source itself. The output is always checked at
    // 44100 Hz, even for the 48000 Hz stereo and 8000 Hz AMR sources.
    expectMp3(job->audioURL(), ExactDuration::measure(source), 44100);
}

INSTANTIATE_TEST_SUITE_P(All, AudioToMp3Source, testing::ValuesIn(sources), [](const testing::TestParamInfo<Source> &info) {
    return info.param.name + std::to_string(info.index);
});

TEST(AudioToMp3, FilesWithoutReadableAudioEndInTheJobsErrorAndWriteNothing)
{
    test::TempDir dir;
    std::string noise;
    // 50000 deterministic bytes with no container structure.
    for (int i = 0; i < 50000; ++i)
        noise += char(i * 7919 % 251);
    test::writeFile(dir.file("noise.m4a"), noise);
    test::writeFile(dir.file("text.mp3"), "Just some words.\n");
    test::writeFile(dir.file("empty.wav"), "");
    // A movie with a video stream and no audio stream.
    ASSERT_TRUE(test::makeMedia("testsrc=size=160x120:rate=10:duration=1", {"-c:v", "mpeg4"}, dir.file("silent.mp4")));
    for (const char *name : {"noise.m4a", "text.mp3", "empty.wav", "silent.mp4", "missing.wav"}) {
        SCOPED_TRACE(name);
        expectRefused(std::make_shared<AudioToMp3>(), dir.file(name));
    }
}
