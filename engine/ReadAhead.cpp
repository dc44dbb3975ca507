/*
 * A producer thread fills buffers while next() hands them out, in order, to the consumer. Buffer
 * pointers move from free_ to full_ to taken_ and back to free_, under one mutex and one condition
 * variable. With depth 0, next() calls the producer directly.
 */
#include "engine/ReadAhead.h"

ReadAhead::ReadAhead(Produce produce, size_t depth)
    : produce_(std::move(produce)), threaded_(depth > 0), buffers_(std::max<size_t>(depth, 1))
{
    for (SampleBuffer &buffer : buffers_)
        free_.push_back(&buffer);
    if (threaded_)
        thread_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead()
{
    stop();
}

void ReadAhead::run()
{
    for (;;) {
        SampleBuffer *buffer = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
            if (stopping_)
                break;
            buffer = free_.front();
            free_.pop_front();
        }
        // The producer runs without the lock, so next() can take full buffers meanwhile. A buffer
        // whose fill failed is not queued.
        if (!produce_(*buffer))
            break;
        std::lock_guard lock(mutex_);
        full_.push_back(buffer);
        changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    // Set under the lock on every exit, so a next() waiting for a full buffer always wakes.
    produced_ = true;
    changed_.notify_all();
}

SampleBuffer *ReadAhead::next()
{
    if (!threaded_)
        return nextOnThisThread();
    {
        std::unique_lock lock(mutex_);
        if (taken_) {
            free_.push_back(taken_);
            taken_ = nullptr;
            changed_.notify_all();
        }
        changed_.wait(lock, [this] { return !full_.empty() || produced_; });
        // After stop(), buffers still in full_ are not handed out.
        if (!full_.empty() && !stopping_) {
            taken_ = full_.front();
            full_.pop_front();
            return taken_;
        }
    }
    // Joining here makes the producer's last writes visible before nullptr is returned.
    stop();
    return nullptr;
}

SampleBuffer *ReadAhead::nextOnThisThread()
{
    if (stopping_ || produced_)
        return nullptr;
    SampleBuffer &buffer = buffers_.front();
    produced_ = !produce_(buffer);
    return produced_ ? nullptr : &buffer;
}

void ReadAhead::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}
