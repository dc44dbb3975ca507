#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One capture device stream of mono signed 16-bit samples, as the input queue drives it:
// opened at the first start of a recording (never earlier), paused and resumed, closed once.
// The backend calls its sink from its own thread with fragments of a few to a hundred milliseconds.
class AudioInputBackend {
public:
    class Sink {
    public:
        virtual ~Sink() = default;
        // A fragment of captured samples; called on the backend's thread (or, at a pause or a
        // close, on the caller's while the backend's thread is held off), never after close().
        virtual void capture(const int16_t *samples, size_t frames) = 0;
        // Waits until everything captured so far has been handed over by the queue.
        virtual void waitForDelivery() = 0;
        // The stream was lost for good while running (device gone, server gone); nothing more
        // will be captured. Called on the backend's thread.
        virtual void lost(const std::string & /*reason*/) {}
    };

    virtual ~AudioInputBackend() = default;
    // Opens the device at the given rate and starts capturing into sink.
    virtual bool open(int sampleRate, Sink *sink, std::string *error) = 0;
    // Pauses (false) or resumes (true) the capture; a pause first hands over what was captured
    // before it.
    virtual bool setRunning(bool running, std::string *error) = 0;
    // Stops capturing; once it returns the sink is never called again.
    virtual void close() = 0;
};
