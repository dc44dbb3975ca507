/*
 * Tests the WAV editing job end to end: each test configures an EditorToWAV with trim, volume,
 * speed, pitch, mix, join or background options and runs it on generated sources. It then decodes
 * the output to check sample counts, levels and frequencies. Two subclasses override the progress
 * hooks subProcessScale and mainProcessScale, and also subAudioMix, to record progress or to
 * cancel at a chosen stage. Output is read only after run reports no error.
 */
#include "engine/EditorToWAV.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "tests/engine/EditorFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace editor_test;

namespace {

// The decoded result of a finished WAV job.
std::vector<int16_t> result(const std::shared_ptr<Editor> &job)
{
    return wavSamples(job->outputAudioURL());
}

// A WAV job of a single source over an outside file ("" for none), or of a list of sources.
std::shared_ptr<EditorToWAV> sourcesJob(const std::string &background, const std::vector<std::string> &list)
{
    auto job = std::make_shared<EditorToWAV>();
    // Both setters run even when their values are empty; the table-driven tests pass {} for
    // whichever input a case does not use, leaving the source given to run as the recording.
    job->setCompositionURL(background);
    job->setProcessURLs(list);
    return job;
}

} // namespace

TEST(Editor, PlainConversionKeepsEverySample)
{
    test::TempDir dir;
    const auto source = tone(dir, "tone.wav", 2.5);
    auto job = std::make_shared<EditorToWAV>();
    const auto outcome = run(job, source);
    ASSERT_FALSE(outcome.error);
    const auto samples = result(job);
    // With no option set, the output must equal the source sample for sample.
    EXPECT_EQ(samples, wavSamples(source));
}

TEST(Editor, TrimKeepsExactlyTheChosenRange)
{
    test::TempDir dir;
    const std::string source = dir.file("ramp.wav");
    // The ramp t/20 over 20 s rises from 0 towards 1, so every sample is distinct and a slice can
    // only match the original at its own offset.
    ASSERT_TRUE(test::makeMedia("aevalsrc=t/20:s=44100:d=20", {"-c:a", "pcm_s16le"}, source));
    auto job = std::make_shared<EditorToWAV>();
    job->setStartTime(5);
    job->setEndTime(15);
    const auto outcome = run(job, source);
    ASSERT_FALSE(outcome.error);
    const auto samples = result(job);
    const auto original = wavSamples(source);
    // Trimming 5 s to 15 s at 44100 Hz keeps 10 × 44100 = 441000 samples, which must start at
    // original index 5 × 44100 = 220500.
    ASSERT_EQ(samples.size(), 10u * 44100);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), original.begin() + 5 * 44100));
}

TEST(Editor, TrimPastTheEndKeepsTheRestAndAStartPastTheEndFails)
{
    test::TempDir dir;
    const auto source = constant(dir, "four.wav", 0.25, 4);
    auto job = std::make_shared<EditorToWAV>();
    job->setStartTime(1);
    job->setEndTime(40);
    const auto rest = run(job, source);
    ASSERT_FALSE(rest.error);
    // An end of 40 s lies past the 4 s source, so the trim keeps 1 s to the end: 3 s, or 132300
    // samples, with no error.
    EXPECT_EQ(result(job).size(), 3u * 44100);

    auto late = std::make_shared<EditorToWAV>();
    late->setStartTime(5);
    late->setEndTime(40);
    const auto failed = run(late, source);
    // A start at 5 s is beyond the 4 s source, so the job reports an error and must leave no
    // output file behind.
    EXPECT_TRUE(failed.error);
    EXPECT_FALSE(FileOps::exists(late->outputAudioURL()));
}

TEST(Editor, MixPlaysTogetherWithEachVolume)
{
    test::TempDir dir;
    auto job = std::make_shared<EditorToWAV>();
    job->setProcessURLs({constant(dir, "five.wav", 0.3, 5), constant(dir, "eight.wav", 0.4, 8)});
    // Volumes pair with sources in order: 1.0 for the 5 s source and 0.5 for the 8 s one. For the
    // first 5 s the level is 0.3 + 0.2 = 0.5, then 0.2 alone. The mix lasts as long as the longer
    // source, and the windows keep 0.1 s clear of each edge.
    job->setProcessParams({1.0f, 0.5f});
    const auto outcome = run(job);
    ASSERT_FALSE(outcome.error);
    const auto samples = result(job);
    EXPECT_EQ(samples.size(), 8u * 44100);
    EXPECT_NEAR(level(samples, 0.1, 4.9), 0.3 + 0.5 * 0.4, 0.001);
    EXPECT_NEAR(level(samples, 5.1, 7.9), 0.5 * 0.4, 0.001);
}

TEST(Editor, JoinPlaysOneAfterTheOther)
{
    test::TempDir dir;
    auto job = std::make_shared<EditorToWAV>();
    // These are the same two sources as in the mix test but with no process params, and the test
    // expects them joined: 5 + 8 = 13 s.
    job->setProcessURLs({constant(dir, "five.wav", 0.3, 5), constant(dir, "eight.wav", 0.4, 8)});
    const auto outcome = run(job);
    ASSERT_FALSE(outcome.error);
    const auto samples = result(job);
    ASSERT_EQ(samples.size(), 13u * 44100);
    EXPECT_NEAR(level(samples, 0, 5), 0.3, 0.001);
    EXPECT_NEAR(level(samples, 5, 13), 0.4, 0.001);
}

TEST(Editor, OutsideFileLoopsUnderTheRecordingAtFourTenths)
{
    test::TempDir dir;
    const auto recording = constant(dir, "ten.wav", 0.1, 10);
    const std::string ramp = dir.file("ramp.wav");
    // The background ramp t/6 over 3 s rises from 0 to 0.5 and is shorter than the 10 s recording,
    // so it must repeat.
    ASSERT_TRUE(test::makeMedia("aevalsrc=t/6:s=44100:d=3", {"-c:a", "pcm_s16le"}, ramp));
    auto job = std::make_shared<EditorToWAV>();
    job->setCompositionURL(ramp);
    const auto outcome = run(job, recording);
    ASSERT_FALSE(outcome.error);
    const auto samples = result(job);
    ASSERT_EQ(samples.size(), 10u * 44100);
    // Heard four times: at 0 s, 3 s, 6 s and 9 s (the last time for 1 s).
    for (double pass : {0.0, 3.0, 6.0, 9.0}) {
        SCOPED_TRACE(pass);
        // Half a second into each pass the ramp is 0.5/6 ≈ 0.083; at four tenths that adds 0.033
        // to the recording's 0.1.
        EXPECT_NEAR(level(samples, pass + 0.4, pass + 0.6), 0.1 + 0.4 * 0.5 / 6, 0.001);
        // In the first 10 ms of a pass the ramp is near zero, so only the recording's 0.1 is
        // heard, which shows the ramp restarted.
        EXPECT_NEAR(level(samples, pass, pass + 0.01), 0.1, 0.001);
    }
    // Near 8.95 s the pass that began at 6 s is 2.95 s in: 0.1 + 0.4 × 2.95/6 ≈ 0.297. The
    // tolerance is wider because the ramp still moves inside the window.
    EXPECT_NEAR(level(samples, 8.9, 8.99), 0.1 + 0.4 * 2.95 / 6, 0.002);

    auto longer = std::make_shared<EditorToWAV>();
    // A 30 s background is cut to the 10 s recording: 0.1 + 0.4 × 0.5 = 0.3 throughout.
    longer->setCompositionURL(constant(dir, "thirty.wav", 0.5, 30));
    const auto cut = run(longer, recording);
    ASSERT_FALSE(cut.error);
    const auto cutSamples = result(longer);
    EXPECT_EQ(cutSamples.size(), 10u * 44100);
    EXPECT_NEAR(level(cutSamples, 0, 10), 0.1 + 0.4 * 0.5, 0.001);
}

TEST(Editor, VolumeMultipliesAndSaturates)
{
    test::TempDir dir;
    const std::string source = dir.file("steps.wav");
    // The source is 0.3 for its first second and 0.7 after. Doubled, 0.3 gives 0.6 within range,
    // while 1.4 exceeds full scale.
    ASSERT_TRUE(test::makeMedia("aevalsrc=if(lt(t\\,1)\\,0.3\\,0.7):s=44100:d=2", {"-c:a", "pcm_s16le"}, source));
    auto job = std::make_shared<EditorToWAV>();
    job->setVolumeZoom(2);
    const auto outcome = run(job, source);
    ASSERT_FALSE(outcome.error);
    const auto samples = result(job);
    ASSERT_EQ(samples.size(), 2u * 44100);
    EXPECT_NEAR(level(samples, 0.1, 0.9), 0.6, 0.001);
    // Skipping 100 samples past the step, even the smallest sample is 32767, so every doubled 0.7
    // sample saturates.
    EXPECT_EQ(*std::min_element(samples.begin() + 44100 + 100, samples.end()), 32767);
}

TEST(Editor, SpeedScalesTheLengthAndKeepsThePitch)
{
    test::TempDir dir;
    const auto source = tone(dir, "tone.wav", 10, 440);
    for (float scale : {0.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        auto job = std::make_shared<EditorToWAV>();
        job->setScale(scale);
        const auto outcome = run(job, source);
        ASSERT_FALSE(outcome.error);
        const auto samples = result(job);
        // Length scales with the factor: 0.5 gives 5 s (220500 samples) and 2.0 gives 20 s.
        EXPECT_EQ(samples.size(), size_t(10 * scale * 44100));
        EXPECT_NEAR(frequency(samples, 1, 4), 440, 3);
        // The frequency staying within 3 Hz of 440 and the RMS staying near 0.354 (a 0.5 sine)
        // show that only the length changed.
        EXPECT_NEAR(rms(samples, 1, 4), 0.5 / std::sqrt(2.0), 0.05);
    }
}

TEST(Editor, VoiceChangeLengthensOrShortensAndShiftsThePitch)
{
    test::TempDir dir;
    const auto source = tone(dir, "tone.wav", 10, 440);
    struct Case {
        float pitch;
        double seconds;
    };
    // The expected lengths are 12 − 2 × pitch seconds for this 10 s source; the frequency must
    // move to 440 × pitch within 3 %.
    for (const Case c : {Case{0.75f, 10.5}, Case{1.25f, 9.5}, Case{1.5f, 9.0}}) {
        SCOPED_TRACE(c.pitch);
        auto job = std::make_shared<EditorToWAV>();
        job->setIsPitch(true);
        job->setPitchShift(c.pitch);
        const auto outcome = run(job, source);
        ASSERT_FALSE(outcome.error);
        const auto samples = result(job);
        EXPECT_NEAR(double(samples.size()) / 44100, c.seconds, 0.001);
        EXPECT_NEAR(frequency(samples, 2, 6), 440 * c.pitch, 440 * c.pitch * 0.03);
    }
}

// Notes the progress each time the job asks for a share: on every poll of a pre-conversion
// and after every buffer written.
class ProgressLog : public EditorToWAV {
public:
    // These are mutable because the overridden hooks are const.
    mutable std::vector<float> preConversion;
    mutable std::vector<float> loop;

protected:
    float subProcessScale() const override
    {
        // Progress is read before the base computes its share, so each entry is the progress at
        // the moment of asking.
        preConversion.push_back(progress());
        return EditorToWAV::subProcessScale();
    }
    float mainProcessScale() const override
    {
        loop.push_back(progress());
        return EditorToWAV::mainProcessScale();
    }
};

TEST(Editor, AmrSourcesArePreConvertedWithTheirShareOfProgress)
{
    test::TempDir dir;
    auto job = std::make_shared<ProgressLog>();
    job->setProcessURLs({amr(dir, "one.amr", 20), amr(dir, "two.amr", 10)});
    const auto outcome = run(job);
    ASSERT_FALSE(outcome.error);
    const auto samples = result(job);
    EXPECT_TRUE(job->isAMR());
    EXPECT_EQ(job->sampleRateChosen(), 8000);
    auto seen = [](const std::vector<float> &values, float low, float high) {
        return std::any_of(values.begin(), values.end(), [&](float p) { return p > low && p < high; });
    };
    // Pre-conversion progress is seen in both halves of [0, 0.5] and never above 0.5, while the
    // loop starts at exactly 0.5, so each stage takes half.
    EXPECT_TRUE(seen(job->preConversion, 0.0f, 0.25f));
    EXPECT_TRUE(seen(job->preConversion, 0.25f, 0.5f));
    EXPECT_LE(*std::max_element(job->preConversion.begin(), job->preConversion.end()), 0.5f);
    ASSERT_FALSE(job->loop.empty());
    EXPECT_EQ(job->loop.front(), 0.5f);
    EXPECT_TRUE(seen(job->loop, 0.5f, 1.0f));
    EXPECT_NEAR(double(samples.size()) / 8000, 30.0, 0.45); // each part rounded up to 200 ms
    // After success, the pre-converted copies temp1.mp3 and temp2.mp3, one per AMR source, remain
    // in the temporary directory.
    EXPECT_TRUE(FileOps::exists(Paths::join(Paths::temporary(), "temp1.mp3")));
    EXPECT_TRUE(FileOps::exists(Paths::join(Paths::temporary(), "temp2.mp3")));
}

TEST(Editor, SampleRateFollowsTheAmrSources)
{
    test::TempDir dir;
    const auto voice = amr(dir, "voice.amr", 1);
    const auto other = amr(dir, "other.amr", 1);
    const auto music = tone(dir, "music.mp3", 1, 1000, 0.5, {"-c:a", "libmp3lame"});
    struct Case {
        const char *name;
        std::string source, background;
        std::vector<std::string> list;
        int rate;
        bool isAMR;
    };
    // The rate follows the recording, or in a join all joined sources: it is 8000 only when those
    // are all AMR. isAMR is true whenever any AMR file appears.
    const std::vector<Case> cases{
        {"join of AMR recordings", {}, {}, {voice, other, voice}, 8000, true},
        {"join of AMR and MP3", {}, {}, {voice, other, music}, 44100, true},
        {"AMR recording over an MP3", voice, music, {}, 8000, true},
        {"MP3 recording over an AMR", music, voice, {}, 44100, true},
        {"MP3 alone", music, {}, {}, 44100, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto job = sourcesJob(c.background, c.list);
        const auto outcome = run(job, c.source);
        ASSERT_FALSE(outcome.error);
        EXPECT_EQ(job->sampleRateChosen(), c.rate);
        EXPECT_EQ(job->isAMR(), c.isAMR);
        // A join of n one-second sources lasts n s; a single recording lasts 1 s.
        const double seconds = c.list.empty() ? 1.0 : double(c.list.size());
        EXPECT_NEAR(double(result(job).size()) / c.rate, seconds, 0.25);
        // An intermediate file exists only for the AMR side: the recording's when the recording is
        // the AMR voice, the background's when the background is.
        EXPECT_EQ(FileOps::exists(Editor::middleAudioURL()), c.source == voice);
        EXPECT_EQ(FileOps::exists(Editor::middleCompositionURL()), c.background == voice);
    }
}

// A job that cancels itself at a chosen point, to reach every stage.
class CancellingJob : public EditorToWAV {
public:
    // Start cancels from outside right after convertWithUrl; the other stages cancel from inside
    // the hook the job calls there.
    enum class At { Start, PreConversion, Assembly, Loop };
    explicit CancellingJob(At at) : at_(at) {}

protected:
    float subProcessScale() const override
    {
        if (at_ == At::PreConversion)
            const_cast<CancellingJob *>(this)->cancel();
        return EditorToWAV::subProcessScale();
    }
    void subAudioMix() override
    {
        if (at_ == At::Assembly)
            cancel();
    }
    float mainProcessScale() const override
    {
        // Waiting until progress passes 0.2 ensures some buffers were already written when the
        // cancel comes.
        if (at_ == At::Loop && progress() > 0.2f)
            const_cast<CancellingJob *>(this)->cancel();
        return EditorToWAV::mainProcessScale();
    }

private:
    At at_;
};

TEST(Editor, CancelAtAnyStageEndsCancelledWithAnEmptyTemporaryDirectory)
{
    test::TempDir dir;
    const auto recording = tone(dir, "tone.wav", 30);
    const auto background = constant(dir, "bg.wav", 0.1, 3);
    const auto voice = amr(dir, "voice.amr", 3);
    struct Case {
        CancellingJob::At at;
        std::string source;
    };
    // PreConversion uses the AMR voice because only AMR sources are pre-converted; the others use
    // the 30 s tone so the loop runs long enough.
    for (const Case &c : {Case{CancellingJob::At::Start, recording}, Case{CancellingJob::At::PreConversion, voice},
                          Case{CancellingJob::At::Assembly, recording}, Case{CancellingJob::At::Loop, recording}}) {
        SCOPED_TRACE(int(c.at));
        auto job = std::make_shared<CancellingJob>(c.at);
        job->setCompositionURL(background);
        job->convertWithUrl(c.source);
        if (c.at == CancellingJob::At::Start)
            job->cancel();
        ASSERT_TRUE(test::runLoopUntil([&] { return job->finished(); }, std::chrono::seconds(60)));
        // The event loop keeps running 20 ms after finished before the state and the temporary
        // directory are checked.
        test::runLoopFor(std::chrono::milliseconds(20));
        EXPECT_TRUE(job->cancelled());
        EXPECT_LT(job->progress(), 1.0f);
        // Unlike a successful AMR job, which leaves temp1.mp3, a cancel at any stage leaves the
        // temporary directory empty.
        EXPECT_TRUE(test::temporaryIsEmpty());
    }
}

TEST(Editor, MissingOrDamagedSourcesFail)
{
    test::TempDir dir;
    // The file has an .mp3 name but holds text, so it is damaged rather than missing.
    test::writeFile(dir.file("text.mp3"), "not audio at all");
    const auto good = constant(dir, "good.wav", 0.2, 2);
    struct Case {
        const char *name;
        std::string source;
        std::string background;
        std::vector<std::string> list;
    };
    const std::vector<Case> cases{
        {"missing", dir.file("missing.wav"), {}, {}},
        {"damaged", dir.file("text.mp3"), {}, {}},
        {"background without length", good, dir.file("text.mp3"), {}},
        {"one source of a join missing", {}, {}, {good, dir.file("missing.wav")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto job = sourcesJob(c.background, c.list);
        const auto outcome = run(job, c.source);
        EXPECT_TRUE(outcome.error);
        // These failures must surface as errors, never as cancels.
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_FALSE(FileOps::exists(job->outputAudioURL()));
    }
}
