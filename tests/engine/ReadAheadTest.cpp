#include "engine/ReadAhead.h"

#include <gtest/gtest.h>

namespace {

// A producer numbering its buffers: buffer n holds n samples of value n, up to last.
ReadAhead::Produce counting(int last, int &produced)
{
    return [last, &produced](SampleBuffer &buffer) {
        if (produced == last)
            return false;
        ++produced;
        buffer.samples.assign(size_t(produced), int16_t(produced));
        buffer.firstSample = produced;
        return true;
    };
}

// Depth 0: no thread, the producer runs in next().
constexpr size_t kDepths[] = {0, 1, 3};

TEST(ReadAhead, HandsOverEveryBufferInOrderThenNone)
{
    for (const size_t depth : kDepths) {
        SCOPED_TRACE(depth);
        int produced = 0;
        ReadAhead buffers(counting(50, produced), depth);
        int taken = 0;
        while (SampleBuffer *buffer = buffers.next()) {
            ++taken;
            ASSERT_EQ(buffer->firstSample, taken);
            ASSERT_EQ(buffer->samples, std::vector<int16_t>(size_t(taken), int16_t(taken)));
        }
        EXPECT_EQ(taken, 50);
        EXPECT_EQ(buffers.next(), nullptr);
    }
}

TEST(ReadAhead, StopEndsAProducerThatWouldRunForeverAndJoinsIt)
{
    for (const size_t depth : kDepths) {
        SCOPED_TRACE(depth);
        int produced = 0;
        ReadAhead buffers(counting(-1, produced), depth);
        ASSERT_NE(buffers.next(), nullptr);
        buffers.stop();
        // Joined: the count is final, the queue's depth ahead of the one buffer taken at most.
        EXPECT_LE(produced, 1 + int(depth));
        EXPECT_EQ(buffers.next(), nullptr);
        EXPECT_LE(produced, 1 + int(depth));
    }
}

} // namespace
