/*
 * Drives recorders through smart gating, scheduled windows, repeated start and stop,
 * interruptions, the background time limit, the start delay with other apps' audio, file naming,
 * start failures and input gain. Most tests use WAV, so the decoded samples can be compared
 * exactly with signalSamples of the same signal. With the counter signal, each sample's value
 * tells which stretch of input reached the file. Recorder::setClock replaces wall time where a
 * test needs fixed dates. AudioSessionCalls records session calls as strings, which countOf
 * counts, and Delegate counts finish requests and start failures.
 */
#include "common/Helper.h"
#include "engine/MP3Recorder.h"
#include "engine/WAVRecorder.h"
#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/SystemSound.h"
#include "platform/core/FileOps.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "tests/engine/RecorderFixture.h"
#include "tests/fakes/AudioSessionCalls.h"
#include "tests/fakes/MissingInput.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// Every time in these tests becomes a sample index at this rate: signalSamples(counter, 8, 1)
// covers samples 352800 to 396899.
constexpr int rate = 44100;
constexpr double someDay = 1765731895; // 2025-12-14 17:04:55 UTC

// Counts finish requests and keeps the number and last reason of start failures, so a test can
// check that each was reported exactly once.
struct Delegate : RecorderDelegate {
    int finishRequests = 0;
    int failures = 0;
    std::string error;
    void recorderNeedFinishRecording(Recorder *) override { ++finishRequests; }
    void recorderDidFailToStart(Recorder *, const std::string &why) override
    {
        ++failures;
        error = why;
    }
};

// Every sample tells its index.
int16_t counter(int64_t index, int)
{
    // Wraps every 32768 samples to stay in int16: index 32768 gives 0 again.
    return int16_t(index % 32768);
}

int16_t silence(int64_t, int)
{
    return 0;
}

// Rounds both ends to sample indexes: from 0 for 1.4 s gives 61740 samples.
std::vector<int16_t> signalSamples(SyntheticInput::Signal signal, double from, double seconds)
{
    std::vector<int16_t> samples;
    for (int64_t i = std::llround(from * rate), end = std::llround((from + seconds) * rate); i < end; ++i)
        samples.push_back(signal(i, rate));
    return samples;
}

std::vector<int16_t> recorded(const Recorder &recorder)
{
    test::DecodedAudio decoded;
    // Wrapped in EXPECT so a decode failure fails the test; the caller then gets an empty vector.
    EXPECT_TRUE(test::decodeAudio(recorder.audioURL(), decoded));
    return decoded.samples;
}

std::vector<int16_t> concat(std::initializer_list<std::vector<int16_t>> parts)
{
    std::vector<int16_t> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

size_t countOf(const std::vector<std::string> &calls, const std::string &call)
{
    return size_t(std::count(calls.begin(), calls.end(), call));
}

} // namespace

TEST(Recorder, SmartModeWithSilenceWritesNothingAndShowsSilence)
{
    test::VirtualMicrophone microphone(silence);
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->setIsSmart(true);
    recorder->start();
    microphone.advance(3.5);
    // Nothing passed the gate, so the recorded time stays at 0 and both meters sit at the -120
    // floor.
    EXPECT_EQ(recorder->currentTime(), 0);
    EXPECT_EQ(recorder->averagePower(), -120);
    EXPECT_EQ(recorder->peakPower(), -120);
    recorder->stop();
    EXPECT_TRUE(recorded(*recorder).empty());
}

TEST(Recorder, SmartModeGatesQuietInputEvenWhenNotSilent)
{
    test::VirtualMicrophone microphone(SyntheticInput::tone(440, 0.03));
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->start();
    microphone.advance(0.5);
    EXPECT_GT(recorder->averagePower(), -40);
    // Turning smart mode on drops both meters to the floor at once, with no further input.
    recorder->setIsSmart(true);
    EXPECT_EQ(recorder->averagePower(), -120);
    EXPECT_EQ(recorder->peakPower(), -120);
}

// A loud second, then quiet: the loud buffer and the two seconds after the tail began are
// written (buffers ending 1 s, 2 s, 3 s and 4 s), then nothing until the level comes back.
TEST(Recorder, SmartModeWritesTheLoudBufferAndItsTail)
{
    // A sawtooth from -10000 to 9800 during the first second and from 8 s to 9 s, and a constant 3
    // otherwise.
    const auto loudAt = [](int64_t index, int) {
        const bool loud = index < rate || (index >= 8 * rate && index < 9 * rate);
        return int16_t(loud ? (index % 100) * 200 - 10000 : 3);
    };
    test::VirtualMicrophone microphone(loudAt);
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->setIsSmart(true);
    recorder->start();
    microphone.advance(10);
    // 4 s of loud buffer and tail, plus 2 s from the level's return at 8 s to the end of the
    // input.
    EXPECT_FLOAT_EQ(recorder->currentTime(), 6);
    recorder->stop();
    EXPECT_EQ(recorded(*recorder), concat({signalSamples(loudAt, 0, 4), signalSamples(loudAt, 8, 2)}));
}

TEST(Recorder, ScheduledWindowCountsDownWritesFromItsBeginAndAsksOnceToFinish)
{
    Recorder::setClock([] { return someDay; });
    test::VirtualMicrophone microphone(counter);
    auto delegate = std::make_shared<Delegate>();
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->setDelegate(delegate);
    // Begins 60.5 s from the fixed clock and ends 2 s later. Recording is already on and the file
    // exists during the countdown.
    recorder->startWithBeginTime(someDay + 60.5, someDay + 62.5);
    EXPECT_FLOAT_EQ(recorder->currentTime(), -60.5);
    EXPECT_TRUE(recorder->recording());
    EXPECT_TRUE(FileOps::exists(recorder->audioURL()));
    microphone.advance(60);
    // The time counts up with the microphone: -60.5 + 60 = -0.5.
    EXPECT_NEAR(recorder->currentTime(), -0.5, 1e-4);
    microphone.advance(3);
    EXPECT_TRUE(test::runLoopUntil([&] { return delegate->finishRequests == 1; }));
    // Two more seconds past the end must not ask again: finishRequests stays at 1.
    microphone.advance(2);
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(delegate->finishRequests, 1);
    recorder->stop();
    // Buffers are written whole: the first one that ends at or after the begin and every later one.
    EXPECT_EQ(recorded(*recorder), signalSamples(counter, 60, 5));
}

TEST(Recorder, StartStopAndRecordTakeEffectOnce)
{
    test::VirtualMicrophone microphone(counter);
    AudioSessionCalls sessionCalls;
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->start();
    // The second start and the record before stop do nothing: one device opened and one session
    // activation.
    recorder->start();
    recorder->record();
    EXPECT_EQ(microphone.opened(), 1);
    EXPECT_EQ(countOf(sessionCalls.calls(), "active 1"), 1u);
    microphone.advance(1);
    recorder->stop();
    recorder->stop();
    // After stop, further stop, record and start calls change nothing, and deactivation stays the
    // last session call.
    recorder->record();
    recorder->start();
    EXPECT_FALSE(recorder->recording());
    const auto calls = sessionCalls.calls();
    EXPECT_EQ(countOf(calls, "active 0"), 1u);
    EXPECT_EQ(calls.back(), "active 0");
    EXPECT_EQ(recorded(*recorder), signalSamples(counter, 0, 1));
}

TEST(Recorder, InterruptionPausesAndTheForegroundResumes)
{
    test::VirtualMicrophone microphone(counter);
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->start();
    microphone.advance(1);
    AudioSession::shared().interrupt(AudioSession::Interruption::Began);
    EXPECT_FALSE(recorder->recording());
    EXPECT_TRUE(recorder->interruptioned());
    // The interruption's end does not resume even with its flag set; only becoming active again
    // does, so the second from 1 s to 2 s is lost.
    AudioSession::shared().interrupt(AudioSession::Interruption::Ended, true);
    EXPECT_FALSE(recorder->recording());
    microphone.advance(1);
    NotificationCenter::shared().post(NotificationCenter::DidBecomeActive);
    EXPECT_TRUE(recorder->recording());
    EXPECT_FALSE(recorder->interruptioned());
    microphone.advance(1);
    recorder->stop();
    EXPECT_EQ(recorded(*recorder), concat({signalSamples(counter, 0, 1), signalSamples(counter, 2, 1)}));
}

TEST(Recorder, AfterEightHoursInTheBackgroundItPausesUntilTheAppIsActive)
{
    double now = someDay;
    Recorder::setClock([&] { return now; });
    test::VirtualMicrophone microphone(counter);
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->start();
    microphone.advance(1);
    NotificationCenter::shared().post(NotificationCenter::DidEnterBackground);
    // At 8 h minus 1 s the second from 1 s to 2 s is still kept. Once the clock reaches 8 h the
    // next buffer is dropped and the recorder marks itself interrupted.
    now += 8 * 3600 - 1;
    microphone.advance(1);
    now += 1;
    microphone.advance(1); // dropped: eight hours have passed
    ASSERT_TRUE(test::runLoopUntil([&] { return recorder->interruptioned(); }));
    EXPECT_FALSE(recorder->recording());
    microphone.advance(5);
    NotificationCenter::shared().post(NotificationCenter::DidBecomeActive);
    EXPECT_TRUE(recorder->recording());
    microphone.advance(1);
    recorder->stop();
    // Becoming active resumes at 8 s of input, after the 3 s from 2 s to 5 s and the 5 s from 3 s
    // to 8 s.
    EXPECT_EQ(recorded(*recorder), concat({signalSamples(counter, 0, 2), signalSamples(counter, 8, 1)}));
    Recorder::setClock({});
}

TEST(Recorder, WithOtherAppsAudioTonesFrameTheRecordingAndCaptureWaitsOneSecond)
{
    test::VirtualMicrophone microphone(counter);
    SystemSound::clearPlayed();
    AudioSessionCalls sessionCalls;
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->setIsApp(true);
    QElapsedTimer elapsed;
    elapsed.start();
    recorder->start();
    // Starting plays one system sound and counts as recording, but the device is not opened until
    // about a second later. The 950 ms bound allows for timer slack.
    EXPECT_EQ(SystemSound::played(), std::vector<int>{1113});
    EXPECT_TRUE(recorder->recording());
    EXPECT_EQ(microphone.opened(), 0);
    const auto calls = sessionCalls.calls();
    EXPECT_EQ(countOf(calls, "category PlayAndRecord mix"), 1u);
    EXPECT_EQ(countOf(calls, "speaker 1"), 1u);
    ASSERT_TRUE(test::runLoopUntil([&] { return microphone.opened() == 1; }));
    EXPECT_GE(elapsed.elapsed(), 950);
    microphone.advance(1);
    recorder->stop();
    EXPECT_EQ(SystemSound::played(), (std::vector<int>{1113, 1114}));
    // The virtual clock moves only through advance, so the wait costs no input: the file starts at
    // sample 0.
    EXPECT_EQ(recorded(*recorder), signalSamples(counter, 0, 1));
}

TEST(Recorder, WithoutOtherAppsAudioThereAreNoTones)
{
    test::VirtualMicrophone microphone(counter);
    SystemSound::clearPlayed();
    AudioSessionCalls sessionCalls;
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->start();
    // Without setIsApp the device opens inside start and the category is plain Record.
    EXPECT_EQ(microphone.opened(), 1);
    recorder->stop();
    EXPECT_TRUE(SystemSound::played().empty());
    EXPECT_EQ(countOf(sessionCalls.calls(), "category Record"), 1u);
}

TEST(Recorder, PauseDuringTheStartDelayCancelsItAndRecordStartsTheCapture)
{
    test::VirtualMicrophone microphone(counter);
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->setIsApp(true);
    recorder->start();
    recorder->pause();
    EXPECT_FALSE(recorder->recording());
    // 1.2 s is longer than the start delay, so a capture that had not been cancelled would have
    // opened by now.
    test::runLoopFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(microphone.opened(), 0);
    EXPECT_FALSE(FileOps::exists(recorder->audioURL()));
    // record after the cancelled delay opens the device at once, without a new delay.
    recorder->record();
    EXPECT_EQ(microphone.opened(), 1);
    microphone.advance(1);
    recorder->stop();
    EXPECT_EQ(recorded(*recorder), signalSamples(counter, 0, 1));
}

TEST(Recorder, StopDuringTheStartDelayOpensAndFinishesNothing)
{
    test::VirtualMicrophone microphone(counter);
    auto recorder = Recorder::create<MP3Recorder>();
    recorder->setIsApp(true);
    recorder->start();
    recorder->stop();
    test::runLoopFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(microphone.opened(), 0);
    EXPECT_FALSE(recorder->recording());
    EXPECT_FALSE(FileOps::exists(recorder->audioURL()));
}

TEST(Recorder, NamesTheFileByTheDateAndNeverReplacesAnExistingOne)
{
    Recorder::setClock([] { return someDay; });
    const Helper &helper = Helper::shared();
    // The expected name is built by the helper the recorder is expected to use, and checked to
    // hold no ':' and at least one '_'.
    const std::string name = helper.validFileName(helper.fileNameDate(someDay) + ".wav");
    EXPECT_EQ(name.find(':'), std::string::npos);
    EXPECT_NE(name.find('_'), std::string::npos);
    const std::string expected = Paths::join(Paths::documents(), name);
    FileOps::createDirectories(Paths::documents());
    test::writeFile(expected, "an older recording");
    // Both the plain name and ~1 are taken, so after stop the recording must be the first free
    // one, ~2, and the older file must be untouched.
    test::writeFile(Paths::deletingExtension(expected) + "~1.wav", "another one");

    test::VirtualMicrophone microphone(counter);
    auto recorder = Recorder::create<WAVRecorder>();
    EXPECT_EQ(recorder->audioURL(), expected);
    recorder->start();
    microphone.advance(1);
    recorder->stop();
    EXPECT_EQ(recorder->audioURL(), Paths::deletingExtension(expected) + "~2.wav");
    EXPECT_EQ(FileOps::readFile(expected), "an older recording");
    EXPECT_EQ(recorded(*recorder), signalSamples(counter, 0, 1));
}

TEST(Recorder, AStartThatCannotOpenTheDeviceIsReportedAndLeavesNoFile)
{
    // Every queue gets an input that fails with this message. The error is readable right after
    // start, while the delegate hears of it only through the run loop.
    AudioInputQueue::setFactory([] { return std::make_unique<MissingInput>("No microphone"); });
    auto delegate = std::make_shared<Delegate>();
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->setDelegate(delegate);
    recorder->start();
    EXPECT_FALSE(recorder->recording());
    EXPECT_EQ(recorder->error(), "No microphone");
    ASSERT_TRUE(test::runLoopUntil([&] { return delegate->failures == 1; }));
    EXPECT_EQ(delegate->error, "No microphone");
    EXPECT_FALSE(FileOps::exists(recorder->audioURL()));
    recorder->stop();
    EXPECT_FALSE(FileOps::exists(recorder->audioURL()));
}

TEST(Recorder, AStartThatCannotCreateTheFileIsReportedAndLeavesNoDeviceOpen)
{
    test::VirtualMicrophone microphone(counter);
    const std::string documents = Paths::documents();
    FileOps::removeRecursive(documents);
    // A file where the documents folder should be makes creating the recording fail for both
    // recorder kinds.
    test::writeFile(documents, "a file where the folder should be");
    std::vector<Recorder::Pointer<Recorder>> recorders;
    recorders.push_back(Recorder::create<WAVRecorder>());
    recorders.push_back(Recorder::create<MP3Recorder>());
    for (const auto &recorder : recorders) {
        auto delegate = std::make_shared<Delegate>();
        recorder->setDelegate(delegate);
        recorder->start();
        EXPECT_FALSE(recorder->recording());
        ASSERT_TRUE(test::runLoopUntil([&] { return delegate->failures == 1; }));
        EXPECT_NE(delegate->error.find("Could not create"), std::string::npos) << delegate->error;
        // The device opened for the start must be closed again after the failure, and the clock
        // moving on must not count any time.
        EXPECT_EQ(microphone.open(), 0);
        microphone.advance(1);
        EXPECT_EQ(recorder->currentTime(), 0);
        recorder->stop();
        EXPECT_FALSE(FileOps::exists(recorder->audioURL()));
    }
}

namespace {
// A WAV recorder whose file takes 0.4 s to open, as on a busy disk: the microphone's clock runs
// on meanwhile.
class SlowDiskRecorder : public WAVRecorder {
public:
    // Set by the test before create; subStart uses it.
    static inline test::VirtualMicrophone *microphone = nullptr;

protected:
    // Recorder is a friend, as this subStart override is protected.
    friend class Recorder;
    bool subStart(std::string *error) override
    {
        // Moves the input 0.4 s on before the file opens, so input captured in the meantime has to
        // be kept.
        microphone->advance(0.4);
        return WAVRecorder::subStart(error);
    }
};
} // namespace

TEST(Recorder, CaptureBeginsAtTheStartEvenWhenTheFileIsSlowToOpen)
{
    test::VirtualMicrophone microphone(counter);
    SlowDiskRecorder::microphone = &microphone;
    auto recorder = Recorder::create<SlowDiskRecorder>();
    recorder->start();
    ASSERT_TRUE(recorder->recording()) << recorder->error();
    // The 0.4 s captured while the file opened counts, and with the later second the file holds
    // 1.4 s from sample 0.
    EXPECT_FLOAT_EQ(recorder->currentTime(), 0.4f);
    microphone.advance(1);
    recorder->stop();
    EXPECT_EQ(recorded(*recorder), signalSamples(counter, 0, 1.4));
}

TEST(Recorder, InputGainIsTheSessionBaseTimesTheMultiplier)
{
    AudioSession::shared().setInputGain(0.5f);
    AudioSessionCalls sessionCalls;
    Recorder::setInputGain(3.0f);
    EXPECT_FLOAT_EQ(Recorder::inputGain(), 3.0f);
    test::VirtualMicrophone microphone(counter);
    auto recorder = Recorder::create<WAVRecorder>();
    recorder->start();
    // The session gets the product of its base gain and the multiplier, 0.5 × 3 = 1.5, exactly
    // once.
    EXPECT_EQ(countOf(sessionCalls.calls(), "inputGain 1.5"), 1u);
    recorder->stop();

    // A gain the session refuses is logged and the recording goes on.
    AudioSession::shared().injectError("inputGain", "out of range");
    auto next = Recorder::create<WAVRecorder>();
    next->start();
    EXPECT_TRUE(next->recording());
    microphone.advance(1);
    next->stop();
    // Despite the refused gain, one full second, 44100 samples, is written.
    EXPECT_EQ(recorded(*next).size(), size_t(rate));

    // The session is the process's: later tests in the same process record at the usual gain.
    AudioSession::shared().injectError("inputGain", "");
    AudioSession::shared().setInputGain(1.0f);
}
