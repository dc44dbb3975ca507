/*
 * Moves captured sound from the backend's thread to a delivery thread. capture() scales samples
 * into the current buffer under mutex_ and queues full ones in filled_. deliver() waits on
 * changed_, calls the handlers without the lock, then recycles each buffer. Metering slices live
 * in recent_ under meterMutex_, written by capture() and read by levels(). start() must come
 * before pause() or stop() have any effect, and stop() joins the delivery thread.
 */
#include "platform/audio/AudioInputQueue.h"

#include "platform/audio/AudioSession.h"
#include "platform/audio/PulseInput.h"
#include "platform/audio/SyntheticInput.h"
#include "platform/core/Log.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"

#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {
// Shared by every queue; setFactory() and makeBackend() touch the factory only under this mutex.
std::mutex factoryMutex;
AudioInputQueue::BackendFactory installedFactory;

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

float decibels(double linear)
{
    // A zero or negative level reads as the floor. A level of 0.5 gives about -6.02 dB, and 1e-7
    // would give -140, which is clamped to -120.
    return linear > 0 ? std::max(-120.0f, float(20.0 * std::log10(linear))) : -120.0f;
}

// The source named by $VOICEREC_AUDIO_INPUT or the "AudioInput" setting; "" for PulseAudio.
std::string configuredChoice()
{
    if (const char *variable = std::getenv("VOICEREC_AUDIO_INPUT"))
        return variable;
    return UserDefaults::shared().stringForKey(SettingsKeys::AudioInput).value_or("");
}

std::unique_ptr<AudioInputBackend> configuredBackend()
{
    const std::string choice = configuredChoice();
    // The text after the first five characters is read as the frequency: "tone:880" gives 880 Hz.
    // A bare "tone", a zero or an unreadable number gives 440 Hz, and the amplitude is always 0.5.
    if (choice.rfind("tone", 0) == 0) {
        const double hz = choice.size() > 5 ? std::atof(choice.c_str() + 5) : 440.0;
        return std::make_unique<SyntheticInput>(SyntheticInput::tone(hz > 0 ? hz : 440.0, 0.5));
    }
    if (choice.rfind("file:", 0) == 0)
        return std::make_unique<SyntheticInput>(SyntheticInput::wavFile(choice.substr(5)));
    // Any other choice, including an empty one, captures through PulseAudio.
    return std::make_unique<PulseInput>();
}
} // namespace

// earlyFrames_ is a quarter second of frames, at least 1: at 44100 Hz it is 11025.
AudioInputQueue::AudioInputQueue(int sampleRate, size_t bufferBytes, Handler handler)
    : sampleRate_(sampleRate), handler_(std::move(handler)), earlyFrames_(size_t(std::max(1, sampleRate / 4))),
      meterClock_(steadySeconds)
{
    // Buffer 0 starts as the current buffer and buffers 1 and 2 wait in free_. An odd byte size
    // loses its last byte.
    for (int i = 0; i < bufferCount; ++i) {
        buffers_[i].samples.resize(bufferBytes / sizeof(int16_t));
        if (i > 0)
            free_.push_back(i);
    }
}

AudioInputQueue::~AudioInputQueue()
{
    stop();
}

void AudioInputQueue::setFactory(BackendFactory factory)
{
    std::lock_guard lock(factoryMutex);
    installedFactory = std::move(factory);
}

std::unique_ptr<AudioInputBackend> AudioInputQueue::makeBackend()
{
    {
        std::lock_guard lock(factoryMutex);
        // The factory runs while factoryMutex is held, so it must not call setFactory(), which
        // would block on the same mutex.
        if (installedFactory)
            return installedFactory();
    }
    return configuredBackend();
}

void AudioInputQueue::prepareDevice()
{
    {
        std::lock_guard lock(factoryMutex);
        // The sound server is queried ahead of time only for PulseAudio queues, and only when no
        // factory is installed.
        if (installedFactory)
            return;
    }
    const std::string choice = configuredChoice();
    if (choice.rfind("tone", 0) != 0 && choice.rfind("file:", 0) != 0)
        QThreadPool::globalInstance()->start([] { AudioSession::shared().availableInputs(); });
}

bool AudioInputQueue::start(std::string *error)
{
    if (running_)
        return true;
    // On a resume, running_ is set before the backend restarts, so the first fragments are not
    // discarded by capture()'s check, and it is cleared again on failure.
    if (opened_) {
        running_ = true;
        if (backend_->setRunning(true, error))
            return true;
        running_ = false;
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // A queue that was stopped, or whose open failed, stays stopping and can never be opened
        // again.
        if (stopping_) {
            if (error)
                *error = "The input queue has been stopped";
            return false;
        }
    }
    backend_ = makeBackend();
    // running_ is set before open(), which already starts calling capture().
    running_ = true;
    if (backend_->open(sampleRate_, this, error)) {
        opened_ = true;
        // The delivery thread starts once the device runs: a thread's creation before it would
        // stand between the start and the first captured sample.
        delivery_ = std::thread([this] { deliver(); });
        return true;
    }
    running_ = false;
    {
        std::lock_guard lock(mutex_);
        // This marks the failed open as stopping, so a later start() fails at once with the
        // message above.
        stopping_ = true;
    }
    backend_.reset();
    return false;
}

void AudioInputQueue::holdDelivery()
{
    std::lock_guard lock(mutex_);
    // While held, deliver() keeps waiting and waitForDelivery() returns at once, so a backend
    // pause never blocks on the disk.
    held_ = true;
}

void AudioInputQueue::releaseDelivery()
{
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    // Wakes deliver() to hand over whatever filled up while delivery was held.
    changed_.notify_all();
}

bool AudioInputQueue::pause(std::string *error)
{
    // A pause before start() or a second pause does nothing and reports success.
    if (!opened_ || !running_)
        return true;
    // The device hands over what it captured before the pause, which still counts.
    const bool paused = backend_->setRunning(false, error);
    // running_ is cleared only after setRunning(false), because the backend's last handover still
    // passes through capture(), which drops fragments when running_ is false.
    running_ = false;
    handOverEarlyPart();
    std::lock_guard lock(meterMutex_);
    // While paused the meters read the floor.
    recent_.clear();
    return paused;
}

// Gives the early handler what the buffer being filled holds beyond what it had, and waits until
// it is handled: while paused, everything captured before the pause has been handed over.
void AudioInputQueue::handOverEarlyPart()
{
    if (!earlyHandler_)
        return;
    std::unique_lock lock(mutex_);
    earlyPartWanted_ = true;
    changed_.notify_all();
    // Returns once deliver() has cleared the request, emptied filled_ and finished its handler
    // call.
    changed_.wait(lock, [this] { return !earlyPartWanted_ && filled_.empty() && !delivering_; });
}

void AudioInputQueue::stop()
{
    if (!opened_)
        return;
    // The backend is closed first, so capture() cannot run while the last partial buffer is
    // queued.
    backend_->close();
    running_ = false;
    opened_ = false;
    {
        std::lock_guard lock(mutex_);
        // current_ is -1 when every buffer was already waiting, and an empty buffer is not handed
        // over.
        if (current_ >= 0 && buffers_[current_].frames > 0)
            handOverLocked();
        stopping_ = true;
    }
    changed_.notify_all();
    // The wait above lets deliver() drain filled_ and then return, so when join() returns the last
    // handler call is over.
    delivery_.join();
    backend_.reset();
    std::lock_guard lock(meterMutex_);
    recent_.clear();
}

void AudioInputQueue::capture(const int16_t *samples, size_t frames)
{
    if (!running_)
        return;
    // The gain is read once per fragment, and the arrival time only when metering is on.
    const float gain = AudioSession::shared().inputGain();
    const double arrival = metering_ ? meterClock_() : 0;
    size_t offset = 0;
    std::lock_guard lock(mutex_);
    while (frames > 0) {
        // With no free buffer, the rest of the fragment is dropped whole and sampleTime_ does not
        // advance.
        if (current_ < 0) {
            dropped_ += int64_t(frames);
            droppedUnlogged_ += int64_t(frames);
            return;
        }
        logDroppedLocked();
        Buffer &buffer = buffers_[current_];
        const size_t n = std::min(frames, buffer.samples.size() - buffer.frames);
        int16_t *out = buffer.samples.data() + buffer.frames;
        for (size_t i = 0; i < n; ++i) {
            const float scaled = samples[i] * gain;
            // Saturates: a sample of 20000 with a gain of 2 gives 40000, which is stored as 32767.
            out[i] = int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
            buffer.peak = std::max(buffer.peak, std::abs(int(out[i])));
        }
        // offset tells the meter where these frames start when one fragment spreads over two
        // buffers.
        meter(out, n, arrival, offset);
        offset += n;
        buffer.frames += n;
        sampleTime_ += int64_t(n);
        samples += n;
        frames -= n;
        // A full buffer is queued at once. Otherwise the delivery thread is woken only when a
        // quarter second has been added since the last early handover.
        if (buffer.frames == buffer.samples.size())
            handOverLocked();
        else if (earlyDueLocked())
            changed_.notify_all();
    }
}

bool AudioInputQueue::earlyDueLocked() const
{
    if (!earlyHandler_ || current_ < 0)
        return false;
    const Buffer &buffer = buffers_[current_];
    // At 44100 Hz, a buffer that was handed early at 22050 frames is due again at 33075.
    return buffer.frames >= buffer.handedEarly + earlyFrames_;
}

// One line for a whole stall, once capture goes on.
void AudioInputQueue::logDroppedLocked()
{
    if (droppedUnlogged_ == 0)
        return;
    Log::write("The recording could not keep up: %@ samples were dropped", {std::to_string(droppedUnlogged_)});
    droppedUnlogged_ = 0;
}

void AudioInputQueue::handOverLocked()
{
    buffers_[current_].endSampleTime = sampleTime_;
    filled_.push_back(current_);
    if (free_.empty()) {
        // Capture drops samples until deliver() gives a buffer back.
        current_ = -1;
    } else {
        current_ = free_.back();
        free_.pop_back();
    }
    changed_.notify_all();
}

void AudioInputQueue::deliver()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return stopping_ || (!held_ && (!filled_.empty() || earlyPartWanted_ || earlyDueLocked()));
        });
        // held_ is true here only together with stopping_, so a stop while held hands nothing
        // over.
        if (held_)
            return;
        // The early part goes only when no full buffer waits, so full buffers are always delivered
        // first. It is sent with the current sample time and a peak of 0.
        if (filled_.empty() && (earlyPartWanted_ || earlyDueLocked())) {
            earlyPartWanted_ = false;
            // When nothing was added since the last early handover, no call is made, but the
            // notify still ends pause()'s wait.
            if (current_ >= 0 && buffers_[current_].frames > buffers_[current_].handedEarly) {
                Buffer &buffer = buffers_[current_];
                buffer.handedEarly = buffer.frames;
                const AudioInputBuffer handed{buffer.samples.data(), buffer.frames, sampleTime_, 0};
                delivering_ = true;
                lock.unlock();
                // The lock is released, so capture() can keep appending past the frames handed
                // over, which the handler does not read.
                earlyHandler_(handed);
                lock.lock();
                delivering_ = false;
            }
            changed_.notify_all();
            continue;
        }
        // Stopping with nothing left to deliver ends the thread.
        if (filled_.empty())
            return;
        const int index = filled_.front();
        filled_.pop_front();
        delivering_ = true;
        Buffer &buffer = buffers_[index];
        // The peak is scaled to full scale: 16384 gives 0.5.
        const AudioInputBuffer handed{buffer.samples.data(), buffer.frames, buffer.endSampleTime,
                                      float(buffer.peak) / 32768.0f};
        lock.unlock();
        handler_(handed);
        lock.lock();
        buffer.frames = 0;
        buffer.peak = 0;
        buffer.handedEarly = 0;
        // If capture had run out of buffers, the recycled buffer becomes the current one at once.
        if (current_ < 0)
            current_ = index;
        else
            free_.push_back(index);
        delivering_ = false;
        changed_.notify_all();
    }
}

void AudioInputQueue::lost(const std::string &reason)
{
    if (lostHandler_)
        lostHandler_(reason);
}

void AudioInputQueue::waitForDelivery()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_ || (filled_.empty() && !delivering_ && !earlyDueLocked()); });
}

void AudioInputQueue::meter(const int16_t *samples, size_t frames, double arrival, size_t offset)
{
    if (!metering_ || frames == 0)
        return;
    // A slice is 10 ms: 441 frames at 44100 Hz.
    const size_t sliceFrames = size_t(std::max(1, sampleRate_ / 100));
    std::lock_guard lock(meterMutex_);
    // The first part of a fragment releases every slice still held back from earlier fragments.
    if (offset == 0) {
        for (auto slice = recent_.rbegin(); slice != recent_.rend() && slice->due > arrival; ++slice)
            slice->due = arrival;
    }
    for (size_t start = 0; start < frames; start += sliceFrames) {
        Slice slice;
        slice.frames = std::min(sliceFrames, frames - start);
        // For a fragment that arrived at time t at 44100 Hz, a slice starting 4410 frames in is
        // due at t + 0.1 s.
        slice.due = arrival + double(offset + start) / sampleRate_;
        for (const int16_t *sample = samples + start; sample < samples + start + slice.frames; ++sample) {
            slice.sumOfSquares += double(*sample) * *sample;
            slice.peak = std::max(slice.peak, std::abs(int(*sample)));
        }
        recent_.push_back(slice);
    }
    // Kept: what is held back, and a whole window before it.
    size_t total = 0;
    size_t held = 0;
    for (const auto &slice : recent_) {
        total += slice.frames;
        if (slice.due > arrival)
            held += slice.frames;
    }
    const size_t window = size_t(sampleRate_ / 10);
    // The oldest slices are dropped while the rest still cover the held-back frames plus 100 ms.
    // At least one slice always remains.
    while (recent_.size() > 1 && total - recent_.front().frames >= window + held) {
        total -= recent_.front().frames;
        recent_.pop_front();
    }
}

AudioInputQueue::Levels AudioInputQueue::levels() const
{
    Levels levels;
    if (!metering_)
        return levels;
    const double now = meterClock_();
    const size_t window = size_t(sampleRate_ / 10);
    std::lock_guard lock(meterMutex_);
    double sum = 0;
    size_t frames = 0;
    int peak = 0;
    // Walks back over the released slices until 100 ms of frames are counted; slices that are not
    // yet due are skipped.
    for (auto slice = recent_.rbegin(); slice != recent_.rend() && frames < window; ++slice) {
        if (slice->due > now)
            continue;
        sum += slice->sumOfSquares;
        frames += slice->frames;
        peak = std::max(peak, slice->peak);
    }
    if (frames == 0)
        return levels;
    levels.peak = std::min(1.0f, float(peak) / 32768.0f);
    levels.peakPower = decibels(levels.peak);
    // This is the RMS: a steady amplitude of 16384 gives 0.5, about -6 dB.
    levels.averagePower = decibels(std::sqrt(sum / double(frames)) / 32768.0);
    return levels;
}
