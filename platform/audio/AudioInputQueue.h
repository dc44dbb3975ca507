#pragma once

#include "platform/audio/AudioInputBackend.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One filled buffer as the queue hands it over.
struct AudioInputBuffer {
    const int16_t *samples = nullptr;
    size_t frames = 0;
    // The queue's sample time at the end of this buffer (captured frames, paused time excluded).
    int64_t endSampleTime = 0;
    // The buffer's linear peak, 0 to 1.
    float peak = 0;
    size_t bytes() const { return frames * sizeof(int16_t); }
};

// The recorder's input queue: mono signed 16-bit PCM at one rate, collected into three buffers of
// a fixed byte size, each handed to the handler on the queue's own delivery thread once full.
// The device opens at the first start(), not at construction. pause() freezes the sample time.
// stop() is synchronous: it closes the device, hands over the last partial buffer and returns
// only when the handler has finished, and no handler call follows it.
//
// With an early handler, the buffer being filled is also handed over, as it stands, whenever a
// quarter of a second has been added to it, and at a pause (which returns once it is handled):
// the recorder writes it before the buffer is full, so a crash loses little, and a crash while
// paused nothing that the queue had. Each full buffer is still handed over once, whole.
//
// When all buffers wait for delivery, captured samples are dropped: they are counted exactly,
// logged once the queue catches up, and do not advance the sample time.
//
// The session's input gain (AudioSession::inputGain) multiplies every sample, saturating.
// Level meters come from the last 100 ms of sound, in slices of 10 ms. A device may hand over
// fragments much longer than a meter frame: a fragment's slices are released one by one as the
// time they span passes after its arrival, so the meters move every 10 ms, one fragment behind
// the sound, instead of jumping once per fragment. A fragment that arrives releases whatever
// its predecessor still held back, so the meters never fall more than a fragment behind.
//
// The backend is PulseAudio unless $VOICEREC_AUDIO_INPUT (or the "AudioInput" setting) names
// another source: "tone" or "tone:HZ" (a synthetic tone) or "file:PATH" (a WAV file played as the
// microphone), both paced by the real clock. Tests install their own factory.
class AudioInputQueue : private AudioInputBackend::Sink {
public:
    using Handler = std::function<void(const AudioInputBuffer &buffer)>;
    using BackendFactory = std::function<std::unique_ptr<AudioInputBackend>()>;

    struct Levels {
        float averagePower = -120; // dB of full scale, floor -120
        float peakPower = -120;    // dB of full scale, floor -120
        float peak = 0;            // linear, 0 to 1
    };

    static constexpr int bufferCount = 3;

    AudioInputQueue(int sampleRate, size_t bufferBytes, Handler handler);
    ~AudioInputQueue() override;
    AudioInputQueue(const AudioInputQueue &) = delete;
    AudioInputQueue &operator=(const AudioInputQueue &) = delete;

    // Opens the device (first call) or resumes it. False with error when it cannot.
    bool start(std::string *error = nullptr);
    // While delivery is held, capture goes on into the buffers but nothing is handed over (the
    // early part neither); releaseDelivery() hands over what waits. A recorder starts capturing
    // before its file is open, so the first sample never waits for the disk. A stop while held
    // drops what was captured.
    void holdDelivery();
    void releaseDelivery();
    bool pause(std::string *error = nullptr);
    void stop();
    bool isRunning() const { return running_; }

    // Set before start(); runs on the delivery thread with the samples of the buffer being
    // filled, from its beginning.
    void setEarlyHandler(Handler handler) { earlyHandler_ = std::move(handler); }
    // Set before start(); runs on the backend's thread when the capture stream is lost.
    void setLostHandler(std::function<void(const std::string &reason)> handler) { lostHandler_ = std::move(handler); }
    int sampleRate() const { return sampleRate_; }
    // Samples lost because every buffer was still waiting to be handled.
    int64_t droppedSamples() const { return dropped_; }
    // Frames captured so far, paused time excluded.
    int64_t currentSampleTime() const { return sampleTime_; }
    void setMeteringEnabled(bool enabled) { metering_ = enabled; }
    Levels levels() const;
    // Seconds on a monotonic clock, for pacing the meters; set before start() (tests). The
    // steady clock by default.
    using Clock = std::function<double()>;
    void setMeterClock(Clock clock) { meterClock_ = std::move(clock); }

    // Replaces the backend chosen for new queues (tests, demos); an empty factory restores the
    // default choice.
    static void setFactory(BackendFactory factory);
    static std::unique_ptr<AudioInputBackend> makeBackend();
    // Connects to the sound server and lists its inputs in the background, ahead of the first
    // start, when queues capture from PulseAudio: a start then only opens its stream.
    static void prepareDevice();

private:
    void capture(const int16_t *samples, size_t frames) override;
    void waitForDelivery() override;
    void lost(const std::string &reason) override;
    void deliver();
    // Meters frames that start `offset` frames into a fragment that arrived at `arrival`.
    void meter(const int16_t *samples, size_t frames, double arrival, size_t offset);
    // With mutex_ held: queues the current buffer for delivery and takes a free one.
    void handOverLocked();
    bool earlyDueLocked() const;
    void handOverEarlyPart();
    void logDroppedLocked();

    struct Buffer {
        std::vector<int16_t> samples;
        size_t frames = 0;
        int64_t endSampleTime = 0;
        int peak = 0;
        size_t handedEarly = 0; // frames already given to the early handler
    };
    struct Slice {
        double sumOfSquares = 0;
        int peak = 0;
        size_t frames = 0;
        double due = 0; // when the meters may show it, on the meter clock
    };

    const int sampleRate_;
    const Handler handler_;
    Handler earlyHandler_;
    std::function<void(const std::string &reason)> lostHandler_;
    const size_t earlyFrames_;
    std::unique_ptr<AudioInputBackend> backend_;
    std::atomic<bool> running_{false};
    std::atomic<bool> opened_{false};
    std::atomic<bool> metering_{true};
    std::atomic<int64_t> sampleTime_{0};
    std::atomic<int64_t> dropped_{0};
    int64_t droppedUnlogged_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Buffer buffers_[bufferCount];
    int current_ = 0;                  // the buffer being filled, -1 when none is free
    std::deque<int> filled_;           // waiting for delivery
    std::vector<int> free_;
    bool delivering_ = false;
    bool earlyPartWanted_ = false; // a pause waits for the early handler
    bool held_ = false;            // see holdDelivery()
    bool stopping_ = false;
    std::thread delivery_;

    Clock meterClock_;
    mutable std::mutex meterMutex_;
    std::deque<Slice> recent_; // in capture order; due times never decrease
};
