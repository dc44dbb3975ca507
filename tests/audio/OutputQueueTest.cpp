/*
 * Tests OutputQueue, which plays 16-bit mono PCM buffers through the output that NullSink
 * installs; the sink's advance(seconds) moves playback on, and heard() returns what was played.
 * ToneClient acts as a player: it allocates three buffers from the queue and fills them from a 440
 * Hz tone. In the queue's callback it counts each buffer handed back and can refill it. The tests
 * move time only through the sink, then run the Qt loop while they wait for callbacks, which come
 * on the queue's own thread. The tests cover timing, time-stretching, pause, reset, refused
 * buffers, device loss, and a queue disposed of from inside its own callback.
 */
#include "platform/audio/AudioOutput.h"
#include "platform/audio/NullSink.h"
#include "platform/audio/OutputQueue.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// At 8000 frames a second, 0.05 s of sink time is 400 frames, which is half a buffer.
constexpr int rate = 8000;
// Frames are mono and 16-bit, so each buffer holds 1600 bytes.
constexpr uint32_t bufferFrames = 800; // 100 ms

// A client that plays a long 440 Hz tone through three buffers, refilling each one from the
// callback as a player does, and counts the buffers handed back.
class ToneClient {
public:
    // Without refill, the client queues only its three primed buffers, so playback stops after 3 ×
    // 800 frames when the tone is that long.
    explicit ToneClient(size_t totalFrames, bool refill = true)
        : source_(test::tone(440, rate, 1, totalFrames)), refill_(refill)
    {
        queue_ = OutputQueue::create({rate, 1}, [this](OutputQueue::Buffer *buffer) { heard(buffer); });
        if (!queue_)
            return;
        for (auto &buffer : buffers_)
            buffer = queue_->allocateBuffer(bufferFrames * 2);
    }

    OutputQueue &queue() { return *queue_; }
    bool valid() const { return queue_ != nullptr; }

    // Fills and queues every buffer from the current read position.
    void prime()
    {
        for (auto *buffer : buffers_)
            fill(buffer);
    }

    int handedBack() const { return handedBack_; }
    bool calledOnMainThread() const { return onMainThread_; }
    void rewind() { next_ = 0; }

private:
    // Runs on the test thread from prime() and on the queue's thread from heard(), hence the lock.
    // It returns false without enqueuing once the tone is used up: a 2400-frame tone gives three
    // full 800-frame fills, then 0 frames.
    bool fill(OutputQueue::Buffer *buffer)
    {
        std::lock_guard lock(mutex_);
        const size_t frames = std::min<size_t>(bufferFrames, source_.size() - next_);
        if (frames == 0)
            return false;
        std::memcpy(buffer->audioData.data(), source_.data() + next_, frames * 2);
        // The byte size must be a whole number of frames within the capacity, or enqueue refuses
        // the buffer.
        buffer->audioDataByteSize = uint32_t(frames * 2);
        next_ += frames;
        return queue_->enqueue(buffer);
    }

    void heard(OutputQueue::Buffer *buffer)
    {
        ++handedBack_;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onMainThread_ = true;
        if (refill_)
            fill(buffer);
    }

    std::vector<int16_t> source_;
    bool refill_;
    std::unique_ptr<OutputQueue> queue_;
    OutputQueue::Buffer *buffers_[3] = {};
    std::mutex mutex_;
    size_t next_ = 0;
    // These are atomic because the queue's thread writes them while the test thread reads them.
    std::atomic<int> handedBack_ = 0;
    std::atomic<bool> onMainThread_ = false;
};

// Runs the Qt event loop until the condition holds or five seconds pass, giving false on timeout.
bool waitFor(const std::function<bool()> &done)
{
    return test::runLoopUntil(done, std::chrono::seconds(5));
}

} // namespace

TEST(OutputQueue, HandsBackEachBufferOnceHeardOnItsOwnThread)
{
    auto sink = NullSink::install();
    ToneClient client(3 * bufferFrames, false);
    ASSERT_TRUE(client.valid());
    client.prime();
    client.queue().start();

    // Only 400 of the first buffer's 800 frames have played, so no buffer may come back yet; the
    // loop runs briefly so that a wrong callback would have time to arrive.
    sink->advance(0.05);
    test::runLoopFor(std::chrono::milliseconds(30));
    EXPECT_EQ(client.handedBack(), 0);
    sink->advance(0.05);
    ASSERT_TRUE(waitFor([&] { return client.handedBack() == 1; }));
    // 0.2 s covers the remaining 1600 frames, which are the second and third buffers.
    sink->advance(0.2);
    ASSERT_TRUE(waitFor([&] { return client.handedBack() == 3; }));
    EXPECT_FALSE(client.calledOnMainThread());
    EXPECT_DOUBLE_EQ(client.queue().heardFrames(), 3 * bufferFrames);
    // The sink heard exactly the 2400 queued frames, with nothing padded.
    EXPECT_EQ(sink->heard().size(), 3 * bufferFrames);
}

TEST(OutputQueue, PositionFollowsTheClockTimesTheRateWithThePitchKept)
{
    struct Case {
        bool timePitch;
        double rate;
        double expectedSpeed;
    };
    // With time pitch off, a rate of 2 leaves the speed at 1.
    for (const Case c : {Case{true, 1.0, 1.0}, Case{true, 2.0, 2.0}, Case{true, 0.5, 0.5}, Case{false, 2.0, 1.0}}) {
        SCOPED_TRACE(testing::Message() << "time pitch " << c.timePitch << ", rate " << c.rate);
        auto sink = NullSink::install();
        // A ten-second tone with refill keeps the queue fed: at rate 2, two seconds of output use
        // four seconds of input.
        ToneClient client(10 * rate);
        ASSERT_TRUE(client.valid());
        client.queue().setTimePitch(c.timePitch);
        ASSERT_TRUE(client.queue().setPlayRate(c.rate));
        client.prime();
        client.queue().start();
        sink->advance(2.0);
        // The stretcher's own delay (a few tens of milliseconds) is the only slack.
        EXPECT_NEAR(client.queue().heardFrames(), 2.0 * rate * c.expectedSpeed, 0.05 * rate);
        const auto heard = sink->heard();
        // The sink counts output frames, which are always 16000 for 2 s whatever the rate.
        EXPECT_EQ(heard.size(), size_t(2 * rate));
        EXPECT_NEAR(test::measuredFrequency(heard, rate, 1), 440, 4);
    }
}

TEST(OutputQueue, TheLastStretchedBufferIsHeardCompletely)
{
    auto sink = NullSink::install();
    ToneClient client(3 * bufferFrames, false);
    ASSERT_TRUE(client.valid());
    client.queue().setTimePitch(true);
    client.queue().setPlayRate(1.5);
    client.prime();
    client.queue().start();
    sink->advance(1.0);
    ASSERT_TRUE(waitFor([&] { return client.handedBack() == 3; }));
    EXPECT_DOUBLE_EQ(client.queue().heardFrames(), 3 * bufferFrames);
    // At rate 1.5 the 2400 input frames come out as 1600, with nothing of the last buffer lost.
    EXPECT_EQ(sink->heard().size(), size_t(std::llround(3 * bufferFrames / 1.5)));
}

TEST(OutputQueue, PauseHoldsAndStartContinues)
{
    auto sink = NullSink::install();
    ToneClient client(10 * rate);
    ASSERT_TRUE(client.valid());
    client.prime();
    client.queue().start();
    sink->advance(0.5);
    client.queue().pause();
    sink->advance(0.5);
    // Paused time adds nothing: 0.5 × 8000 = 4000 frames here, then 0.75 × 8000 = 6000 after 0.25
    // s more.
    EXPECT_DOUBLE_EQ(client.queue().heardFrames(), 0.5 * rate);
    client.queue().start();
    sink->advance(0.25);
    EXPECT_DOUBLE_EQ(client.queue().heardFrames(), 0.75 * rate);
}

TEST(OutputQueue, ResetDropsQueuedBuffersWithoutCallbacks)
{
    auto sink = NullSink::install();
    ToneClient client(10 * rate, false);
    ASSERT_TRUE(client.valid());
    client.prime();
    client.queue().start();
    sink->advance(0.15);
    ASSERT_TRUE(waitFor([&] { return client.handedBack() == 1; }));
    // After 0.15 s only the first buffer has finished. reset drops the other two without handing
    // them back and puts the position at 0.
    client.queue().reset();
    EXPECT_DOUBLE_EQ(client.queue().heardFrames(), 0);
    sink->advance(0.5);
    test::runLoopFor(std::chrono::milliseconds(30));
    EXPECT_EQ(client.handedBack(), 1);

    // The dropped buffers are the client's again, and a started queue plays what comes next.
    client.rewind();
    client.prime();
    sink->advance(0.1);
    ASSERT_TRUE(waitFor([&] { return client.handedBack() == 2; }));
    // The position counts from the reset: one 800-frame buffer.
    EXPECT_DOUBLE_EQ(client.queue().heardFrames(), bufferFrames);
}

TEST(OutputQueue, RefusesBuffersItCannotPlay)
{
    auto sink = NullSink::install();
    auto queue = OutputQueue::create({rate, 1}, [](OutputQueue::Buffer *) {});
    ASSERT_TRUE(queue);
    auto other = OutputQueue::create({rate, 1}, [](OutputQueue::Buffer *) {});
    auto *buffer = queue->allocateBuffer(100);
    auto *foreign = other->allocateBuffer(100);

    // The buffer holds 100 bytes, which is 50 frames.
    buffer->audioDataByteSize = 101;
    EXPECT_FALSE(queue->enqueue(buffer)); // beyond the capacity
    buffer->audioDataByteSize = 99;
    EXPECT_FALSE(queue->enqueue(buffer)); // not whole frames
    buffer->audioDataByteSize = 100;
    EXPECT_TRUE(queue->enqueue(buffer));
    EXPECT_FALSE(queue->enqueue(buffer)); // already queued
    EXPECT_FALSE(queue->freeBuffer(buffer));
    foreign->audioDataByteSize = 100;
    EXPECT_FALSE(queue->enqueue(foreign));
    // Rates of 2.5 and 0.25 are refused and the rate stays at 1.0, while the tests above set 2.0,
    // 1.5 and 0.5.
    EXPECT_FALSE(queue->setPlayRate(2.5));
    EXPECT_FALSE(queue->setPlayRate(0.25));
    EXPECT_DOUBLE_EQ(queue->playRate(), 1.0);
}

TEST(OutputQueue, WithoutADeviceItCannotBeCreated)
{
    // The factory fails, so create returns null and passes on the factory's message.
    AudioOutput::setFactory([](const PcmFormat &, std::string *error) {
        *error = "no output device";
        return nullptr;
    });
    std::string error;
    EXPECT_FALSE(OutputQueue::create({rate, 1}, [](OutputQueue::Buffer *) {}, &error));
    EXPECT_EQ(error, "no output device");
    // An empty factory replaces the failing one, so later tests in this process don't inherit it.
    AudioOutput::setFactory({});
}

TEST(OutputQueue, ALostDeviceIsReportedOnce)
{
    auto sink = NullSink::install();
    ToneClient client(10 * rate);
    ASSERT_TRUE(client.valid());
    std::atomic<int> lost = 0;
    client.queue().setDeviceLostHandler([&] { ++lost; });
    client.prime();
    client.queue().start();
    sink->advance(0.3);
    // 0.3 s is 2400 frames heard before the device goes.
    sink->disconnect();
    ASSERT_TRUE(waitFor([&] { return lost == 1; }));
    sink->advance(0.3);
    // This gives time for a second report, which must not come; the position stays at 2400.
    test::runLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(lost, 1);
    EXPECT_DOUBLE_EQ(client.queue().heardFrames(), 0.3 * rate);
}

namespace {

size_t threadCount()
{
    // Each entry of /proc/self/task is one thread of this process on Linux.
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

} // namespace

TEST(OutputQueue, DisposedOfFromItsOwnCallbackItsThreadIsJoinedLater)
{
    auto sink = NullSink::install();
    OutputQueue::create({rate, 1}, [](OutputQueue::Buffer *) {}); // the sink's own threads, if any, start here
    const size_t threadsBefore = threadCount();

    std::unique_ptr<OutputQueue> queue;
    std::atomic<int> calls = 0;
    std::atomic<bool> returned = false;
    queue = OutputQueue::create({rate, 1}, [&](OutputQueue::Buffer *) {
        ++calls;
        // The callback destroys its own queue on the queue's thread; returned is set only after
        // that reset comes back.
        queue.reset();
        returned = true;
    });
    ASSERT_TRUE(queue);
    // There are two 800-frame buffers and 0.3 s of sink time, so the second buffer would be handed
    // back too if the disposed queue still made callbacks.
    for (int i = 0; i < 2; ++i) {
        auto *buffer = queue->allocateBuffer(bufferFrames * 2);
        buffer->audioDataByteSize = bufferFrames * 2;
        ASSERT_TRUE(queue->enqueue(buffer));
    }
    queue->start();
    sink->advance(0.3);
    ASSERT_TRUE(waitFor([&] { return returned.load(); }));

    // The next queue made and disposed of here joins the thread of the first one.
    auto next = OutputQueue::create({rate, 1}, [](OutputQueue::Buffer *) {});
    ASSERT_TRUE(next);
    next.reset();
    // The thread count returning to its earlier value shows that the first queue's thread was
    // joined.
    EXPECT_EQ(threadCount(), threadsBefore);
    EXPECT_EQ(calls, 1) << "no callback after the queue is gone";
}
