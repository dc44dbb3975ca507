#pragma once

#include "platform/audio/PcmFormat.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One playback stream on an output device. One thread writes to it; any thread may read its
// position. Frames are numbered on the stream's timeline from 0: written frames take the next
// numbers, and the device plays them in order.
//
// A stream opens paused (nothing plays until setPaused(false)). flush() drops every frame not
// yet played and starts a new timeline at 0, so positions never count dropped audio.
class AudioOutput {
public:
    using Factory = std::function<std::unique_ptr<AudioOutput>(const PcmFormat &, std::string *error)>;

    // A stream on the current output device (PulseAudio unless a factory was installed);
    // null with a description in error when the device cannot be opened.
    static std::unique_ptr<AudioOutput> open(const PcmFormat &format, std::string *error = nullptr);
    // Replaces the output device for every later open(); an empty factory restores PulseAudio.
    static void setFactory(Factory factory);

    virtual ~AudioOutput() = default;

    virtual const PcmFormat &format() const = 0;
    // Copies as many whole frames as the device has room for now and answers how many.
    virtual size_t write(const int16_t *samples, size_t frames) = 0;
    // Frames on the timeline that have been heard: played out, less the device latency.
    virtual int64_t playedFrames() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void flush() = 0;
    // The writer tells the device whether it has nothing more to write until some of the
    // written audio has been heard; the device then plays the rest without waiting for it.
    virtual void setIdle(bool idle) = 0;
    // False once the device has gone (server lost); writes then take nothing.
    virtual bool good() = 0;
};
