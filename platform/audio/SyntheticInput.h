#pragma once

#include "platform/audio/AudioInputBackend.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SyntheticInput;

// A clock that tests move by hand: advance() makes every synthetic input attached to it capture
// that much audio at once and returns when their queues have handed everything over, so a test
// decides exactly which buffers a recorder sees and when.
class VirtualClock {
public:
    void advance(double seconds);

private:
    friend class SyntheticInput;
    void attach(SyntheticInput *input);
    void detach(SyntheticInput *input);

    std::mutex mutex_;
    std::vector<SyntheticInput *> inputs_;
};

// A capture device that plays a signal as the microphone: a function of the sample index (a
// tone, a recorded file, a test's own), either paced by the real clock on a thread of its own
// (demos: VOICEREC_AUDIO_INPUT=tone or file:PATH) or by a VirtualClock (tests). The signal runs on
// while the input is paused; what it plays meanwhile is lost, as with a real microphone. Paced by
// the real clock, it captures from the moment it opens, whenever its thread gets to run, and a
// pause or a close first hands over what the clock has made due, as a device's drain does.
class SyntheticInput : public AudioInputBackend {
public:
    // The sample at an index at the device rate.
    using Signal = std::function<int16_t(int64_t index, int sampleRate)>;

    explicit SyntheticInput(Signal signal, std::shared_ptr<VirtualClock> clock = nullptr);
    ~SyntheticInput() override;

    bool open(int sampleRate, Sink *sink, std::string *error) override;
    bool setRunning(bool running, std::string *error) override;
    void close() override;

    // A sine of the given frequency and amplitude (0 to 1).
    static Signal tone(double hz, double amplitude);
    // The samples, then silence.
    static Signal samples(std::vector<int16_t> samples);
    // A 16-bit PCM WAV file, mixed to mono and brought to the device rate; silence after its end
    // (and throughout, with a log line, when it cannot be read).
    static Signal wavFile(const std::string &path);

private:
    friend class VirtualClock;
    // Captures the next frames of the signal (or lets them pass while paused).
    void produce(int64_t frames);
    void runRealTime();
    // Paced by the real clock, with paceMutex_ held: produces what has come due since the open.
    void produceDueLocked();

    Signal signal_;
    std::shared_ptr<VirtualClock> clock_;
    Sink *sink_ = nullptr;
    int sampleRate_ = 0;
    int64_t index_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> closing_{false};
    std::thread thread_;
    std::mutex paceMutex_;                         // held while producing (real-time pacing)
    std::chrono::steady_clock::time_point opened_; // real-time pacing starts here
    int64_t produced_ = 0;                         // frames made due so far (real-time pacing)
    std::vector<int16_t> fragment_;
};
