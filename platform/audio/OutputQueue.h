#pragma once

#include "platform/audio/PcmFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A playback queue of client buffers on the output device. The client allocates buffers from
// the queue, fills them with PCM and enqueues them; the queue plays them in order and, on its
// own thread, hands each buffer back through the callback once it has been heard, so the client
// can refill and enqueue it again. With time-pitch on, the play rate (0.5 to 2) changes the
// speed and keeps the pitch.
//
// A callback that returns without enqueuing anything tells the queue that the client has no
// more audio for now (the end of its stream): the audio the time-pitch processing still holds
// back is played out at once, while the device still has audio to play, so the end follows
// without a gap.
//
// Control operations may be called from any thread, including from inside the callback. reset()
// and stop() wait for a running callback to return (unless called from it); after they return
// no callback comes for the buffers that were queued, and those buffers are the client's again.
class OutputQueue {
public:
    struct Buffer {
        std::vector<uint8_t> audioData;    // its size is the capacity in bytes
        uint32_t audioDataByteSize = 0;    // the bytes to play
    };
    using Callback = std::function<void(Buffer *buffer)>;

    // A queue playing format on the current output device, or null with the reason in error.
    static std::unique_ptr<OutputQueue> create(const PcmFormat &format, Callback callback, std::string *error = nullptr);
    // Disposes of the queue: stops it at once and frees its buffers. Its thread is joined; when
    // the queue is disposed of from inside its callback, once that callback has returned (by the
    // next queue created or disposed of elsewhere, or at exit). No callback comes afterwards.
    ~OutputQueue();
    OutputQueue(const OutputQueue &) = delete;
    OutputQueue &operator=(const OutputQueue &) = delete;

    const PcmFormat &format() const;
    Buffer *allocateBuffer(uint32_t capacityBytes);
    // Frees a buffer that is not queued; answers false for a queued or unknown one.
    bool freeBuffer(Buffer *buffer);
    // Queues a buffer after the ones already queued. False for a buffer that is queued already,
    // not this queue's, or whose byte size exceeds its capacity or is not whole frames.
    bool enqueue(Buffer *buffer);

    void start();
    // Holds playback where it is; start() continues with the same audio.
    void pause();
    // Drops every queued buffer unheard and starts the position again from 0; a started queue
    // goes on playing what is enqueued next.
    void reset();
    // Stops at once: drops every queued buffer unheard; start() begins again.
    void stop();

    // Time-pitch processing: while on, the play rate changes the speed without changing the
    // pitch; while off, audio plays at its own speed.
    void setTimePitch(bool enabled);
    bool timePitch() const;
    // False (and no change) outside 0.5 to 2.
    bool setPlayRate(double rate);
    double playRate() const;
    // Called once on the queue's thread when the output device fails while the queue plays
    // (the sound server went away): nothing queued will be heard.
    void setDeviceLostHandler(std::function<void()> handler);

    // The position since start() or the last reset(), in frames of the enqueued audio that
    // have been heard.
    double heardFrames() const;

    struct State;

private:
    explicit OutputQueue(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};
