#include "engine/AMRPlayer.h"

#include "platform/core/Log.h"

#include <cstring>

AMRPlayer::~AMRPlayer()
{
    release();
}

void AMRPlayer::initWithPath(const std::string &path)
{
    Player::initWithPath(path);
    dataFormat_ = {8000, 1};
    start();
    setRate(1.0f);
    duration_ = reader_.playerDuration();
    if (reader_.frameCount() == 0 && error().empty())
        setError(kNoAudio);
    interruptionToken_ = AudioSession::shared().addInterruptionObserver(
        &lifetime_, [this](AudioSession::Interruption type, bool shouldResume) { handleInterruption(type, shouldResume); });
}

void AMRPlayer::start()
{
    {
        // A file that fails the header test is never read: it plays as a file with no frames.
        std::lock_guard lock(mutex_);
        // The screen shows why (error()); it is not logged as well.
        if (!reader_.open(audioPath()))
            setError(reader_.error());
    }
    noteOutput(openQueue());
    isStarted_ = true;
}

bool AMRPlayer::openQueue()
{
    std::string error;
    queue_ = OutputQueue::create(dataFormat_, [this](OutputQueue::Buffer *buffer) { audioQueueOutput(buffer); }, &error);
    if (!queue_) {
        Log::write("Cannot play audio: %@", {error});
        Log::write("Could not enable time pitch");
        return false;
    }
    for (auto &buffer : buffers_)
        buffer = queue_->allocateBuffer(kBufferBytes);
    queue_->setTimePitch(true);
    // Nothing queued will be heard: play ends as unsuccessful.
    queue_->setDeviceLostHandler([this] { reportEnd(false); });
    return true;
}

int AMRPlayer::readPacketsIntoBuffer(OutputQueue::Buffer *buffer)
{
    if (!buffer)
        return 0;
    AmrReader::Chunk samples;
    std::lock_guard lock(mutex_);
    const int frames = reader_.readChunk(samples);
    if (frames == 0)
        return 0;
    const uint32_t bytes = uint32_t(frames) * AmrReader::kFrameSamples * sizeof(int16_t);
    std::memcpy(buffer->audioData.data(), samples.data(), bytes);
    buffer->audioDataByteSize = bytes;
    if (queue_->enqueue(buffer))
        ++outstanding_;
    return frames;
}

int AMRPlayer::fillBuffers()
{
    int queued = 0;
    for (auto *buffer : buffers_) {
        if (readPacketsIntoBuffer(buffer) == 0)
            break;
        ++queued;
    }
    return queued;
}

// On the queue's thread: a buffer has been heard. Once the file has no more frames, the end is
// reported when the last buffer still queued has been heard too, so nothing of it is cut off.
void AMRPlayer::audioQueueOutput(OutputQueue::Buffer *buffer)
{
    {
        std::lock_guard lock(mutex_);
        --outstanding_;
    }
    if (readPacketsIntoBuffer(buffer) > 0)
        return;
    bool lastHeard;
    {
        std::lock_guard lock(mutex_);
        lastHeard = outstanding_ == 0;
    }
    if (lastHeard)
        reportEnd(true);
}

void AMRPlayer::reportEnd(bool successfully)
{
    if (isStoped_.exchange(true))
        return;
    if (const auto delegate = this->delegate().lock())
        delegate->playerDidFinishPlaying(this, successfully);
}

void AMRPlayer::play()
{
    if (playing() || released_)
        return;
    setPlaying(true);
    if (!isStarted_) {
        start();
    } else if (!queue_) {
        // There was no output when the player was made: it may be there now.
        const bool found = openQueue();
        if (found)
            setRate(rate());
        noteOutput(found);
    }
    if (!queue_)
        return; // nothing can be heard, and so nothing ends
    const int queued = fillBuffers();
    isStoped_ = false;
    queue_->start();
    // Nothing to play (no frames, or the read position at the end): that is the end already.
    if (queued == 0)
        reportEnd(true);
}

void AMRPlayer::pause()
{
    if (!playing())
        return;
    setPlaying(false);
    pauseQueue();
}

void AMRPlayer::pauseQueue()
{
    setCurrentTime(currentTime());
    if (queue_)
        queue_->pause();
}

void AMRPlayer::stop()
{
    if (!playing())
        return;
    setPlaying(false);
    release();
}

// Stops the queue at once, stops observing the session, frees the buffers and the queue, then
// releases the decoder and closes the file. Final: later operations do nothing.
void AMRPlayer::release()
{
    if (released_)
        return;
    released_ = true;
    AudioSession::shared().removeInterruptionObserver(interruptionToken_);
    if (queue_) {
        queue_->stop();
        for (auto *buffer : buffers_)
            queue_->freeBuffer(buffer);
        queue_.reset();
    }
    std::lock_guard lock(mutex_);
    reader_.close();
}

double AMRPlayer::currentTime()
{
    std::lock_guard lock(mutex_);
    return reader_.currentTime();
}

void AMRPlayer::setCurrentTime(double seconds)
{
    if (released_)
        return;
    // The reset waits for a running callback, which takes the lock: it is made without it.
    if (queue_)
        queue_->reset();
    {
        std::lock_guard lock(mutex_);
        reader_.seek(seconds);
        outstanding_ = 0;
    }
    // The reset dropped the queued buffers: a playing player queues them again from here.
    if (playing() && fillBuffers() == 0)
        reportEnd(true);
}

void AMRPlayer::setRate(float rate)
{
    Player::setRate(rate);
    if (released_)
        return;
    if (!queue_ || !queue_->setPlayRate(rate))
        Log::write("Cannot set play rate.");
}

void AMRPlayer::handleInterruption(AudioSession::Interruption type, bool shouldResume)
{
    if (type == AudioSession::Interruption::Began) {
        pause();
        if (const auto delegate = this->delegate().lock())
            delegate->playerBeginInterruption(this);
    } else if (const auto delegate = this->delegate().lock()) {
        delegate->playerEndInterruption(this, shouldResume ? 1 : 0);
    }
}
