#include "platform/audio/AudioInputQueue.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SyntheticInput.h"
#include "platform/audio/WavFile.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {
struct Delivered {
    std::vector<int16_t> samples;
    int64_t endSampleTime;
    float peak;
    std::thread::id thread;
};

// A queue on a synthetic input driven by a virtual clock, recording what it hands over.
struct Fixture {
    explicit Fixture(SyntheticInput::Signal signal, int rate = 44100, size_t bytes = 88200)
        : clock(std::make_shared<VirtualClock>()),
          queue(rate, bytes, [this](const AudioInputBuffer &buffer) {
              std::lock_guard lock(mutex);
              delivered.push_back({{buffer.samples, buffer.samples + buffer.frames}, buffer.endSampleTime,
                                   buffer.peak, std::this_thread::get_id()});
          })
    {
        AudioInputQueue::setFactory([signal = std::move(signal), clock = clock] {
            return std::make_unique<SyntheticInput>(signal, clock);
        });
    }
    std::shared_ptr<VirtualClock> clock;
    std::mutex mutex;
    std::vector<Delivered> delivered;
    AudioInputQueue queue;
};

int16_t ramp(int64_t index, int)
{
    return int16_t(index % 30000);
}
} // namespace

TEST(AudioInputQueue, HandsOverFullBuffersThenTheLastPartOnStop)
{
    Fixture f(ramp);
    ASSERT_TRUE(f.queue.start());
    f.clock->advance(2.5);
    EXPECT_EQ(f.queue.currentSampleTime(), 110250);
    ASSERT_EQ(f.delivered.size(), 2u);
    f.queue.stop();
    ASSERT_EQ(f.delivered.size(), 3u);
    const int64_t ends[] = {44100, 88200, 110250};
    int64_t index = 0;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.delivered[i].endSampleTime, ends[i]);
        EXPECT_NE(f.delivered[i].thread, std::this_thread::get_id());
        for (int16_t sample : f.delivered[i].samples)
            ASSERT_EQ(sample, ramp(index++, 0));
    }
    EXPECT_EQ(index, 110250);
    // Nothing reaches the handler after stop, and the queue cannot start again.
    f.clock->advance(1);
    EXPECT_EQ(f.delivered.size(), 3u);
    EXPECT_FALSE(f.queue.start());
}

TEST(AudioInputQueue, PausedTimeIsExcludedAndItsSoundLost)
{
    Fixture f(ramp);
    ASSERT_TRUE(f.queue.start());
    f.clock->advance(0.5);
    ASSERT_TRUE(f.queue.pause());
    f.clock->advance(3);
    EXPECT_EQ(f.queue.currentSampleTime(), 22050);
    ASSERT_TRUE(f.queue.start());
    f.clock->advance(0.5);
    EXPECT_EQ(f.queue.currentSampleTime(), 44100);
    ASSERT_EQ(f.delivered.size(), 1u);
    EXPECT_EQ(f.delivered[0].samples[22049], ramp(22049, 0));
    EXPECT_EQ(f.delivered[0].samples[22050], ramp(22050 + 3 * 44100, 0));
}

TEST(AudioInputQueue, AppliesTheSessionGainSaturating)
{
    AudioSession::shared().setInputGain(3.0f);
    Fixture f([](int64_t index, int) { return int16_t(index % 2 ? 20000 : -100); }, 8000, 16);
    ASSERT_TRUE(f.queue.start());
    f.clock->advance(0.001);
    ASSERT_FALSE(f.delivered.empty());
    EXPECT_EQ(f.delivered[0].samples, (std::vector<int16_t>{-300, 32767, -300, 32767, -300, 32767, -300, 32767}));
    EXPECT_FLOAT_EQ(f.delivered[0].peak, 32767.0f / 32768.0f);
}

TEST(AudioInputQueue, LevelsFollowTheRecentSignalWithAFloor)
{
    Fixture silent([](int64_t, int) { return int16_t(0); });
    EXPECT_EQ(silent.queue.levels().averagePower, -120);
    ASSERT_TRUE(silent.queue.start());
    silent.clock->advance(0.3);
    EXPECT_EQ(silent.queue.levels().averagePower, -120);
    EXPECT_EQ(silent.queue.levels().peakPower, -120);
    EXPECT_EQ(silent.queue.levels().peak, 0);
    silent.queue.stop();

    Fixture tone(SyntheticInput::tone(1000, 0.5));
    ASSERT_TRUE(tone.queue.start());
    tone.clock->advance(0.3);
    const auto levels = tone.queue.levels();
    EXPECT_NEAR(levels.peak, 0.5, 0.01);
    EXPECT_NEAR(levels.peakPower, -6.02, 0.1);
    EXPECT_NEAR(levels.averagePower, -9.03, 0.1); // a sine's RMS is 3 dB below its peak
    tone.queue.setMeteringEnabled(false);
    EXPECT_EQ(tone.queue.levels().peakPower, -120);
}

TEST(AudioInputQueue, NoDeviceIsOpenedBeforeStart)
{
    int opened = 0;
    AudioInputQueue::setFactory([&] {
        ++opened;
        return std::make_unique<SyntheticInput>(ramp, std::make_shared<VirtualClock>());
    });
    AudioInputQueue queue(44100, 88200, [](const AudioInputBuffer &) {});
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(queue.start());
    ASSERT_TRUE(queue.pause());
    ASSERT_TRUE(queue.start());
    EXPECT_EQ(opened, 1);
}

TEST(AudioInputQueue, WithoutAServerStartFailsWithTheReason)
{
    AudioInputQueue::setFactory({});
    unsetenv("VOICEREC_AUDIO_INPUT");
    AudioInputQueue queue(44100, 88200, [](const AudioInputBuffer &) {});
    std::string error;
    EXPECT_FALSE(queue.start(&error));
    EXPECT_EQ(error.rfind("No PulseAudio server", 0), 0u) << error;
}

TEST(WavFile, ReadsMixesAndConvertsTheRate)
{
    test::TempDir dir;
    const std::string path = dir.file("stereo.wav");
    ASSERT_TRUE(test::makeMedia("sine=frequency=440:duration=1:sample_rate=22050", {"-ac", "2", "-c:a", "pcm_s16le"}, path));
    std::vector<int16_t> samples;
    std::string error;
    ASSERT_TRUE(WavFile::read(path, 44100, samples, &error)) << error;
    EXPECT_NEAR(double(samples.size()), 44100, 2);
    test::writeFile(dir.file("bad.wav"), "RIFF\x10\0\0\0WAVEjunk");
    EXPECT_FALSE(WavFile::read(dir.file("bad.wav"), 44100, samples, &error));
    EXPECT_FALSE(WavFile::read(dir.file("missing.wav"), 44100, samples, &error));
}

namespace {
// A device the test feeds by hand, fragment by fragment; as it pauses, it hands over the
// samples it still held.
class HandFedInput : public AudioInputBackend {
public:
    explicit HandFedInput(AudioInputBackend::Sink **sink, std::vector<int16_t> heldAtPause = {})
        : sink_(sink), heldAtPause_(std::move(heldAtPause))
    {
    }
    bool open(int, Sink *sink, std::string *) override
    {
        *sink_ = sink;
        return true;
    }
    bool setRunning(bool running, std::string *) override
    {
        if (!running && !heldAtPause_.empty())
            (*sink_)->capture(heldAtPause_.data(), heldAtPause_.size());
        return true;
    }
    void close() override { *sink_ = nullptr; }

private:
    AudioInputBackend::Sink **sink_;
    std::vector<int16_t> heldAtPause_;
};
} // namespace

// While every buffer waits for a handler that is stuck, captured samples are dropped: counted
// exactly, kept out of the sample time, and the queue goes on once the handler returns.
TEST(AudioInputQueue, SamplesDroppedDuringAStallAreCountedExactlyAndNotTimed)
{
    AudioInputBackend::Sink *sink = nullptr;
    AudioInputQueue::setFactory([&sink] { return std::make_unique<HandFedInput>(&sink); });
    std::mutex stall;
    std::unique_lock held(stall);
    std::atomic<int> handled{0};
    AudioInputQueue queue(8000, 1600, [&](const AudioInputBuffer &) {
        std::lock_guard wait(stall);
        ++handled;
    });
    ASSERT_TRUE(queue.start());
    ASSERT_NE(sink, nullptr);
    const std::vector<int16_t> fragment(100, 7);
    // Three buffers of 800 samples fill; then 3416 samples find no buffer.
    for (int i = 0; i < 24; ++i)
        sink->capture(fragment.data(), fragment.size());
    const std::vector<int16_t> lost(3416, 7);
    sink->capture(lost.data(), lost.size());
    EXPECT_EQ(queue.droppedSamples(), 3416);
    EXPECT_EQ(queue.currentSampleTime(), 2400);
    held.unlock();
    ASSERT_TRUE(test::runLoopUntil([&] { return handled >= 3; }));
    sink->capture(fragment.data(), fragment.size());
    EXPECT_EQ(queue.currentSampleTime(), 2500);
    EXPECT_EQ(queue.droppedSamples(), 3416);
    queue.stop();
    AudioInputQueue::setFactory({});
}

// A device that hands over 100 ms at once still moves the meters every 10 ms: the fragment's
// slices show as the time they span passes after its arrival, and a fragment arriving early
// releases what the previous one still held back.
TEST(AudioInputQueue, LongFragmentsReachTheMetersSliceBySlice)
{
    AudioInputBackend::Sink *sink = nullptr;
    AudioInputQueue::setFactory([&sink] { return std::make_unique<HandFedInput>(&sink); });
    double now = 0;
    AudioInputQueue queue(1000, 8000, [](const AudioInputBuffer &) {});
    queue.setMeterClock([&now] { return now; });
    ASSERT_TRUE(queue.start());
    // 100 ms at 1000 Hz; slice k (10 samples) at the level level(k).
    const auto fragment = [](const std::function<int16_t(int)> &level) {
        std::vector<int16_t> samples(100);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = level(int(i / 10));
        return samples;
    };
    const auto rising = fragment([](int k) { return int16_t((k + 1) * 1000); });
    const auto quiet = fragment([](int) { return int16_t(500); });
    const auto middle = fragment([](int) { return int16_t(2000); });
    struct Step {
        double time;
        const std::vector<int16_t> *arrives;
        int peak; // the meters' peak sample at that time
    };
    const Step steps[] = {
        {0.000, &rising, 1000}, {0.005, nullptr, 1000}, {0.015, nullptr, 2000}, {0.045, nullptr, 5000},
        {0.095, nullptr, 10000},
        // The rising fragment leaves the window slice by slice, as the quiet one comes in.
        {0.100, &quiet, 10000}, {0.145, nullptr, 10000},
        // Arriving 50 ms early: the quiet fragment's last slices show at once, and the loud ones are gone.
        {0.150, &middle, 2000}, {0.155, nullptr, 2000}, {0.245, nullptr, 2000},
    };
    for (const Step &step : steps) {
        now = step.time;
        if (step.arrives)
            sink->capture(step.arrives->data(), step.arrives->size());
        EXPECT_FLOAT_EQ(queue.levels().peak, float(step.peak) / 32768.0f) << "at " << step.time;
    }
    queue.stop();
    AudioInputQueue::setFactory({});
}

// What the device still held when asked to pause was captured before the pause: it is recorded.
TEST(AudioInputQueue, WhatTheDeviceHandsOverAsItPausesIsKept)
{
    AudioInputBackend::Sink *sink = nullptr;
    AudioInputQueue::setFactory([&sink] { return std::make_unique<HandFedInput>(&sink, std::vector<int16_t>(300, 9)); });
    std::vector<int16_t> recorded;
    AudioInputQueue queue(8000, 1600, [&](const AudioInputBuffer &buffer) {
        recorded.insert(recorded.end(), buffer.samples, buffer.samples + buffer.frames);
    });
    ASSERT_TRUE(queue.start());
    const std::vector<int16_t> fragment(100, 7);
    sink->capture(fragment.data(), fragment.size());
    ASSERT_TRUE(queue.pause());
    EXPECT_EQ(queue.currentSampleTime(), 400);
    queue.stop();
    std::vector<int16_t> expected(100, 7);
    expected.resize(400, 9);
    EXPECT_EQ(recorded, expected);
    AudioInputQueue::setFactory({});
}

// A pause returns only once the early handler has had everything captured before it, so the
// recorder has written it while paused; the full buffer still comes whole later.
TEST(AudioInputQueue, APauseHandsTheBufferBeingFilledToTheEarlyHandler)
{
    Fixture f(ramp);
    std::vector<size_t> early;
    f.queue.setEarlyHandler([&](const AudioInputBuffer &buffer) { early.push_back(buffer.frames); });
    ASSERT_TRUE(f.queue.start());
    f.clock->advance(0.6);
    ASSERT_TRUE(f.queue.pause());
    EXPECT_EQ(early, (std::vector<size_t>{11025, 22050, 26460})) << "two quarter seconds, then the rest at the pause";
    ASSERT_TRUE(f.queue.pause()) << "a second pause hands over nothing new";
    EXPECT_EQ(early.size(), 3u);
    ASSERT_TRUE(f.queue.start());
    f.clock->advance(0.5);
    f.queue.stop();
    ASSERT_GE(f.delivered.size(), 1u);
    EXPECT_EQ(f.delivered[0].samples.size(), 44100u);
}

// A synthetic input paced by the real clock is a device that captures from the moment it opens:
// a pause or a close hands over all that came due by then, however late its own thread has run
// (on a busy machine, not at all). Ended a few milliseconds after the open, before the thread's
// first turn, it still hands over at least that span.
TEST(SyntheticInput, APauseOrACloseHandsOverAllThatCameDueSinceTheOpen)
{
    struct CountingSink : AudioInputBackend::Sink {
        std::atomic<int64_t> frames{0};
        void capture(const int16_t *, size_t count) override { frames += int64_t(count); }
        void waitForDelivery() override {}
    };
    constexpr int rate = 8000;
    const std::function<void(SyntheticInput &)> ends[] = {
        [](SyntheticInput &input) { input.setRunning(false, nullptr); },
        [](SyntheticInput &input) { input.close(); },
    };
    for (const auto &end : ends) {
        CountingSink sink;
        SyntheticInput input(SyntheticInput::tone(440, 0.5));
        ASSERT_TRUE(input.open(rate, &sink, nullptr));
        const auto opened = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
        end(input);
        EXPECT_GE(sink.frames, int64_t(span * rate));
    }
}
