#pragma once

#include "engine/AmrReader.h"
#include "engine/Player.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/OutputQueue.h"
#include "platform/audio/PcmFormat.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>

// The player of AMR recordings: reads the file in chunks of up to ten frames (200 ms), decodes
// them to 16-bit PCM at 8000 Hz and feeds an output queue of three buffers with time-pitch on,
// so the rate changes the speed and keeps the pitch.
//
// The position is the read position, up to three buffers (0.6 s) ahead of what is heard; pause
// drops the audio queued but not yet heard and keeps the read position. The end is reported on
// the queue's thread once the last queued buffer has been heard (at once for a file with no
// frames), or as unsuccessful when the output device goes away; interruptions pause the player
// and are reported on the main thread. A stopped player is final: the owner makes a new one.
// error() holds the reader's reason, that there are no frames, or that no output queue could be
// made (play() tries again).
//
// The reader is shared by the queue's thread and the control operations under one lock, which
// is never held while the queue is reset or stopped (both wait for a running callback).
class AMRPlayer : public Player {
public:
    static constexpr uint32_t kBufferBytes = 6400;

    ~AMRPlayer() override;

    void initWithPath(const std::string &path) override;
    // Builds the queue: the decoder, the file, the output queue with its three buffers and
    // time-pitch on.
    void start() override;
    void play() override;
    void pause() override;
    void stop() override;
    double currentTime() override;
    // Moves the read position to the frame at the time (a time beyond the length means the
    // start), dropping what was queued; a playing player goes on from there.
    void setCurrentTime(double seconds) override;
    double duration() override { return duration_; }
    void setRate(float rate) override;

    OutputQueue *queue() const { return queue_.get(); }

private:
    // Reads the next chunk into the buffer and queues it; the number of frames (0 at the end).
    int readPacketsIntoBuffer(OutputQueue::Buffer *buffer);
    // Fills the buffers in turn, stopping at the first that gets no frame; the number queued.
    int fillBuffers();
    void audioQueueOutput(OutputQueue::Buffer *buffer);
    void reportEnd(bool successfully);
    // The output queue with its three buffers and time-pitch on; false (logged) without a device.
    bool openQueue();
    void pauseQueue();
    void release();
    void handleInterruption(AudioSession::Interruption type, bool shouldResume);

    PcmFormat dataFormat_{8000, 1};
    std::unique_ptr<OutputQueue> queue_;
    OutputQueue::Buffer *buffers_[3] = {};
    double duration_ = 0;
    std::atomic<bool> isStarted_ = false;
    std::atomic<bool> isStoped_ = false;
    bool released_ = false;
    QObject lifetime_; // the session's observer and posted reports die with the player
    AudioSession::Token interruptionToken_ = 0;

    std::mutex mutex_; // the reader and the count below
    AmrReader reader_;
    int outstanding_ = 0; // buffers queued and not yet heard
};
