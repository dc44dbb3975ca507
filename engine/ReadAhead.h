#pragma once

#include "platform/media/SampleBuffer.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Produces sample buffers on a thread of its own, a few buffers ahead of the thread that takes
// them, so that reading, decoding and the stages before an encoder run while it encodes. The
// buffers go round: the one next() handed out returns to the producer at the following call, so
// no buffer is allocated per block.
//
// The producer fills the buffer it is handed and answers whether it did; false ends the stream
// (at the end of the source, or after a failure that the producer's owner reads afterwards).
// The thread is owned: stop(), also run by the destructor, lets the producer finish the buffer it
// is filling, tells it to produce no more and joins it. Once next() has answered nullptr, or
// stop() has returned, everything the producer did is visible to the caller.
//
// With depth 0 there is no thread: next() has the producer fill the one buffer on the caller's
// thread. That suits a consumer so quick (writing PCM) that handing every buffer from one thread
// to another would cost more than running them side by side saves.
class ReadAhead {
public:
    using Produce = std::function<bool(SampleBuffer &)>;

    explicit ReadAhead(Produce produce, size_t depth = 4);
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // The next buffer in order, or nullptr after the last one or after stop(). The buffer is the
    // caller's (and writable) until the next call.
    SampleBuffer *next();
    void stop();

private:
    void run();
    SampleBuffer *nextOnThisThread();

    Produce produce_;
    const bool threaded_;
    std::vector<SampleBuffer> buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<SampleBuffer *> free_;
    std::deque<SampleBuffer *> full_;
    SampleBuffer *taken_ = nullptr;
    bool produced_ = false; // the producer has ended
    bool stopping_ = false;
    std::thread thread_; // last: starts once everything above exists
};
