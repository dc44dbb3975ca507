#include "platform/media/AudioPlayer.h"

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/media/ExactDuration.h"

#include <algorithm>
#include <cmath>

namespace {

// Each queue buffer holds this much audio, one block for the played-block handler.
constexpr double kBufferSeconds = 0.1;

} // namespace

void AudioPlayerDelegate::audioPlayerDidFinishPlaying(AudioPlayer &, bool) {}
void AudioPlayerDelegate::audioPlayerDecodeErrorDidOccur(AudioPlayer &, const std::string &) {}
void AudioPlayerDelegate::audioPlayerBeginInterruption(AudioPlayer &) {}
void AudioPlayerDelegate::audioPlayerEndInterruption(AudioPlayer &, unsigned) {}

std::unique_ptr<AudioPlayer> AudioPlayer::open(const std::string &path, std::string *error)
{
    std::unique_ptr<AudioPlayer> player(new AudioPlayer);
    if (!player->decoder_.open(path, error))
        return nullptr;
    player->duration_ = ExactDuration::of(path);
    AudioPlayer *raw = player.get();
    player->interruptionToken_ = AudioSession::shared().addInterruptionObserver(
        &player->lifetime_, [raw](AudioSession::Interruption type, bool shouldResume) { raw->interrupted(type, shouldResume); });
    return player;
}

AudioPlayer::~AudioPlayer()
{
    AudioSession::shared().removeInterruptionObserver(interruptionToken_);
    releaseQueue();
}

// The queue's thread decodes into the buffers: it is stopped (which waits for a running refill)
// before the queue goes, and the queue goes before the decoder does.
void AudioPlayer::releaseQueue()
{
    if (!queue_)
        return;
    queue_->stop();
    queue_.reset();
}

void AudioPlayer::setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate)
{
    delegate_ = std::move(delegate);
}

void AudioPlayer::setEnableRate(bool enabled)
{
    rateEnabled_ = enabled;
    if (queue_)
        queue_->setTimePitch(enabled);
}

void AudioPlayer::setRate(float rate)
{
    rate_ = std::clamp(rate, 0.5f, 2.0f);
    if (queue_)
        queue_->setPlayRate(rate_);
}

bool AudioPlayer::prepareToPlay()
{
    if (queue_)
        return true;
    std::string error;
    auto queue = OutputQueue::create(decoder_.format(), [this](OutputQueue::Buffer *buffer) { refill(buffer); }, &error);
    if (!queue) {
        Log::write("Cannot play audio: %@", {error});
        return false;
    }
    queue->setDeviceLostHandler([this] { deviceLost(); });
    queue->setTimePitch(rateEnabled_);
    queue->setPlayRate(rate_);
    const auto bytes = uint32_t(std::lround(kBufferSeconds * decoder_.format().sampleRate)) * uint32_t(decoder_.format().bytesPerFrame());
    for (auto &buffer : buffers_)
        buffer = queue->allocateBuffer(bytes);
    queue_ = std::move(queue);
    std::lock_guard lock(mutex_);
    primeBuffers();
    return true;
}

bool AudioPlayer::play()
{
    if (playing_)
        return true;
    if (!prepareToPlay())
        return false;
    playing_ = true;
    queue_->start();
    std::lock_guard lock(mutex_);
    if (exhausted_ && outstanding_ == 0)
        reachedEnd(decodeError_);
    return true;
}

void AudioPlayer::pause()
{
    if (!playing_)
        return;
    playing_ = false;
    if (queue_)
        queue_->pause();
}

void AudioPlayer::stop()
{
    pause();
    if (!queue_)
        return;
    const double position = currentTime();
    releaseQueue();
    restartAt(std::llround(position * decoder_.format().sampleRate));
}

double AudioPlayer::currentTime() const
{
    std::lock_guard lock(mutex_);
    const double frames = double(segmentStart_) + (queue_ ? queue_->heardFrames() : 0.0);
    return std::min(duration_, frames / decoder_.format().sampleRate);
}

void AudioPlayer::setCurrentTime(double seconds)
{
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, duration_) : 0.0;
    restartAt(std::llround(clamped * decoder_.format().sampleRate));
}

void AudioPlayer::restartAt(int64_t frame)
{
    // The reset waits for a running refill, which takes the lock: it is made without it.
    if (queue_)
        queue_->reset();
    std::lock_guard lock(mutex_);
    ++generation_;
    decoder_.seek(frame);
    segmentStart_ = frame;
    outstanding_ = 0;
    exhausted_ = false;
    decodeError_.clear();
    if (queue_)
        primeBuffers();
    if (playing_ && exhausted_ && outstanding_ == 0)
        reachedEnd(decodeError_);
}

void AudioPlayer::primeBuffers()
{
    for (auto *buffer : buffers_)
        if (!fill(buffer))
            break;
}

// Decodes into the buffer and queues it; false once the decoder has nothing more (or failed).
bool AudioPlayer::fill(OutputQueue::Buffer *buffer)
{
    const auto &format = decoder_.format();
    auto *samples = reinterpret_cast<int16_t *>(buffer->audioData.data());
    const long frames = decoder_.read(samples, buffer->audioData.size() / size_t(format.bytesPerFrame()));
    if (frames <= 0) {
        exhausted_ = true;
        if (frames < 0)
            decodeError_ = decoder_.error();
        return false;
    }
    buffer->audioDataByteSize = uint32_t(frames) * uint32_t(format.bytesPerFrame());
    if (queue_->enqueue(buffer))
        ++outstanding_;
    return true;
}

void AudioPlayer::setPlayedBlockHandler(PlayedBlockHandler handler)
{
    std::lock_guard lock(mutex_);
    playedBlockHandler_ = std::move(handler);
}

// With the lock held, on the queue's thread: the buffer's first channel goes to the handler
// before the buffer is filled again.
void AudioPlayer::reportPlayed(const OutputQueue::Buffer &buffer)
{
    if (!playedBlockHandler_)
        return;
    const int channels = decoder_.format().channels;
    const auto *samples = reinterpret_cast<const int16_t *>(buffer.audioData.data());
    const size_t frames = buffer.audioDataByteSize / size_t(decoder_.format().bytesPerFrame());
    playedBlock_.resize(frames);
    for (size_t i = 0; i < frames; ++i)
        playedBlock_[i] = float(samples[i * size_t(channels)]) / 32768.0f;
    playedBlockHandler_(playedBlock_.data(), int(frames));
}

// On the queue's thread: a buffer has been heard.
void AudioPlayer::refill(OutputQueue::Buffer *buffer)
{
    std::lock_guard lock(mutex_);
    --outstanding_;
    reportPlayed(*buffer);
    if (!exhausted_)
        fill(buffer);
    if (exhausted_ && outstanding_ == 0)
        reachedEnd(decodeError_);
}

// On the queue's thread: the output device failed, so nothing queued will be heard; play ends
// with an error.
void AudioPlayer::deviceLost()
{
    std::lock_guard lock(mutex_);
    exhausted_ = true;
    decodeError_ = "The audio output device has gone";
    reachedEnd(decodeError_);
}

// With the lock held, from any thread: the last buffer has been heard (or nothing was left to
// queue). The owner hears of it on the main thread, unless a seek came first.
void AudioPlayer::reachedEnd(const std::string &error)
{
    MainThread::post(&lifetime_, [this, generation = generation_, error] {
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_ || !playing_)
                return;
        }
        pause();
        restartAt(0);
        const auto delegate = delegate_.lock();
        if (!delegate)
            return;
        if (error.empty())
            delegate->audioPlayerDidFinishPlaying(*this, true);
        else
            delegate->audioPlayerDecodeErrorDidOccur(*this, error);
    });
}

void AudioPlayer::interrupted(AudioSession::Interruption type, bool shouldResume)
{
    const auto delegate = delegate_.lock();
    if (type == AudioSession::Interruption::Began) {
        if (!playing_)
            return;
        pause();
        interruptedWhilePlaying_ = true;
        if (delegate)
            delegate->audioPlayerBeginInterruption(*this);
    } else if (interruptedWhilePlaying_) {
        interruptedWhilePlaying_ = false;
        if (delegate)
            delegate->audioPlayerEndInterruption(*this, shouldResume ? 1 : 0);
    }
}
