// A time-stretched tone played through an output queue on the private PulseAudio server's null
// sink, recorded from the sink's monitor: it is heard whole, and its last 300 ms at its pitch
// and level without a gap. Every wait is for buffers handed back or audio the monitor has
// delivered, never for time to pass.
#include "platform/audio/OutputQueue.h"
#include "tests/device/MonitorCapture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>

namespace {

constexpr int kRate = 44100;
constexpr size_t kBufferFrames = kRate / 4;
constexpr size_t kPiece = kRate / 100; // 10 ms

// Plays a tone through three buffers, refilling each one from the callback as a player does. The
// buffers are long enough to keep the device well ahead at any rate, so a gap can only come
// from the way the stream ends.
class TonePlayer {
public:
    TonePlayer(size_t frames, double rate) : source_(test::tone(440, kRate, 1, frames))
    {
        queue_ = OutputQueue::create({kRate, 1}, [this](OutputQueue::Buffer *buffer) { heard(buffer); });
        if (!queue_)
            return;
        queue_->setTimePitch(true);
        queue_->setPlayRate(rate);
        for (auto &buffer : buffers_)
            buffer = queue_->allocateBuffer(kBufferFrames * 2);
    }

    bool valid() const { return queue_ != nullptr; }

    void play()
    {
        for (auto *buffer : buffers_)
            fill(buffer);
        queue_->start();
    }

    bool allHeard() const { return outstanding_ == 0 && exhausted_; }

private:
    void fill(OutputQueue::Buffer *buffer)
    {
        std::lock_guard lock(mutex_);
        const size_t frames = std::min(kBufferFrames, source_.size() - next_);
        if (frames == 0) {
            exhausted_ = true;
            return;
        }
        std::memcpy(buffer->audioData.data(), source_.data() + next_, frames * 2);
        buffer->audioDataByteSize = uint32_t(frames * 2);
        next_ += frames;
        if (queue_->enqueue(buffer))
            ++outstanding_;
    }

    void heard(OutputQueue::Buffer *buffer)
    {
        --outstanding_;
        fill(buffer);
    }

    std::vector<int16_t> source_;
    std::unique_ptr<OutputQueue> queue_;
    OutputQueue::Buffer *buffers_[3] = {};
    std::mutex mutex_;
    size_t next_ = 0;
    std::atomic<int> outstanding_ = 0;
    std::atomic<bool> exhausted_ = false;
};

} // namespace

TEST(StretchedEnd, TheToneIsHeardWholeToItsEnd)
{
    for (const double rate : {2.0, 1.5}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        test::MonitorCapture monitor(kRate);
        ASSERT_TRUE(monitor.waitForSamples(1));
        TonePlayer player(3 * kRate, rate);
        ASSERT_TRUE(player.valid());
        player.play();
        ASSERT_TRUE(test::runLoopUntil([&] { return player.allHeard(); }, std::chrono::seconds(20)));
        ASSERT_TRUE(monitor.waitForSamples(monitor.samples().size() + kRate / 2));

        const std::vector<int16_t> &samples = monitor.samples();
        const std::vector<bool> sounding = test::soundingPieces(samples, kRate);
        const auto audible = size_t(std::count(sounding.begin(), sounding.end(), true));
        const auto last = size_t(sounding.rend() - std::find(sounding.rbegin(), sounding.rend(), true));
        EXPECT_NEAR(double(audible) / 100, 3.0 / rate, 0.03);
        ASSERT_GT(last, 31u);
        std::string gaps;
        for (size_t piece = last - 30; piece < last; ++piece)
            if (!sounding[piece])
                gaps += std::to_string((last - piece) * 10) + " ms before the end; ";
        EXPECT_EQ(gaps, "");
        // The 300 ms before the last piece (the tone stops somewhere inside it), in 30 ms pieces.
        for (size_t piece = last - 31; piece < last - 1; piece += 3) {
            SCOPED_TRACE(testing::Message() << (last - piece) * 10 << " ms before the end");
            const std::vector<int16_t> part(samples.begin() + long(piece * kPiece), samples.begin() + long((piece + 3) * kPiece));
            EXPECT_NEAR(test::measuredFrequency(part, kRate, 1), 440, 5);
            EXPECT_NEAR(test::rms(part), 16384 / std::sqrt(2.0), 2000);
        }
    }
}
