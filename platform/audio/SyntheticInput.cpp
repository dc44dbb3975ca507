/*
 * Feeds microphone audio computed from a signal function to the sink in fragments of at most 10
 * ms. Frames come either from VirtualClock::advance, which turns seconds into a frame count for
 * each attached input, or from a private thread that keeps producing the frames the steady clock
 * has made due since open(). produce() moves the sample index on whether or not the input is
 * running, so a pause skips signal time instead of delaying it. paceMutex_ keeps that thread apart
 * from setRunning() and close().
 */
#include "platform/audio/SyntheticInput.h"

#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

// Rounded per call and not carried over: at 48000 Hz advance(0.01) gives 480 frames,
// advance(0.00001) gives none. Holding mutex_ keeps attach and detach from changing the list
// mid-loop.
void VirtualClock::advance(double seconds)
{
    std::lock_guard lock(mutex_);
    for (SyntheticInput *input : inputs_) {
        input->produce(std::llround(seconds * input->sampleRate_));
    }
}

void VirtualClock::attach(SyntheticInput *input)
{
    std::lock_guard lock(mutex_);
    inputs_.push_back(input);
}

void VirtualClock::detach(SyntheticInput *input)
{
    std::lock_guard lock(mutex_);
    // Removes every occurrence of the pointer.
    std::erase(inputs_, input);
}

SyntheticInput::SyntheticInput(Signal signal, std::shared_ptr<VirtualClock> clock)
    : signal_(std::move(signal)), clock_(std::move(clock))
{
}

SyntheticInput::~SyntheticInput()
{
    close();
}

// Always succeeds. Without a clock, opened_ becomes time zero for every later count of due frames.
bool SyntheticInput::open(int sampleRate, Sink *sink, std::string *)
{
    sink_ = sink;
    sampleRate_ = sampleRate;
    // Fragments of 10 ms, as a sound server would deliver them.
    fragment_.resize(size_t(std::max(1, sampleRate / 100)));
    running_ = true;
    if (clock_) {
        clock_->attach(this);
    } else {
        opened_ = std::chrono::steady_clock::now();
        thread_ = std::thread([this] { runRealTime(); });
    }
    return true;
}

// With a virtual clock only the flag changes; the next advance() honours it.
bool SyntheticInput::setRunning(bool running, std::string *)
{
    if (clock_) {
        running_ = running;
        return true;
    }
    // What was due before a pause is captured; what plays during it passes.
    std::lock_guard lock(paceMutex_);
    produceDueLocked();
    running_ = running;
    return true;
}

void SyntheticInput::close()
{
    // A null sink means never opened or already closed, so a second close() does nothing.
    if (!sink_)
        return;
    if (clock_) {
        clock_->detach(this);
    } else {
        closing_ = true;
        // The thread is joined before the final catch-up, so it is gone when sink_ is cleared.
        thread_.join();
        std::lock_guard lock(paceMutex_);
        produceDueLocked();
    }
    sink_ = nullptr;
}

// Splits the count into fragment-sized pieces: 25 ms at 48000 Hz (1200 frames, fragment 480)
// captures 480, 480, then 240. Zero or negative counts do nothing.
void SyntheticInput::produce(int64_t frames)
{
    while (frames > 0) {
        const size_t n = size_t(std::min<int64_t>(frames, int64_t(fragment_.size())));
        if (running_) {
            for (size_t i = 0; i < n; ++i)
                fragment_[i] = signal_(index_ + int64_t(i), sampleRate_);
            sink_->capture(fragment_.data(), n);
            // A virtual clock waits for each buffer's hand-over, so the queue never overruns
            // however fast the test moves time.
            if (clock_)
                sink_->waitForDelivery();
        }
        // Advances while paused too, so the signal runs on and resumes further along.
        index_ += int64_t(n);
        frames -= int64_t(n);
    }
}

void SyntheticInput::runRealTime()
{
    while (!closing_) {
        // A late wake-up only makes a larger batch, because the due count is measured from
        // opened_.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard lock(paceMutex_);
        produceDueLocked();
    }
}

void SyntheticInput::produceDueLocked()
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count();
    // Truncated; the fraction is not lost, since the next call recomputes from opened_ and
    // subtracts produced_.
    const auto due = int64_t(elapsed * sampleRate_);
    produce(due - produced_);
    produced_ = due;
}

SyntheticInput::Signal SyntheticInput::tone(double hz, double amplitude)
{
    return [hz, amplitude](int64_t index, int sampleRate) {
        // The phase comes straight from the index, so no rounding builds up over a long run.
        const double phase = 2 * std::numbers::pi * hz * double(index) / sampleRate;
        return int16_t(std::lround(amplitude * 32767.0 * std::sin(phase)));
    };
}

SyntheticInput::Signal SyntheticInput::samples(std::vector<int16_t> samples)
{
    return [samples = std::move(samples)](int64_t index, int) {
        // Negative or past-the-end indexes give silence.
        return index >= 0 && index < int64_t(samples.size()) ? samples[size_t(index)] : int16_t(0);
    };
}

SyntheticInput::Signal SyntheticInput::wavFile(const std::string &path)
{
    // The file is read at the first sample, when the device rate is known.
    struct State {
        std::once_flag once;
        std::vector<int16_t> samples;
    };
    // Shared, so every copy of the returned function reads the file once; call_once also covers
    // two first calls at the same time. After a failed read the vector stays empty and every
    // sample is 0.
    auto state = std::make_shared<State>();
    return [path, state](int64_t index, int sampleRate) {
        std::call_once(state->once, [&] {
            std::string error;
            if (!WavFile::read(path, sampleRate, state->samples, &error))
                Log::write("Could not play %@ as the microphone: %@", {path, error});
        });
        return index >= 0 && index < int64_t(state->samples.size()) ? state->samples[size_t(index)] : int16_t(0);
    };
}
