#pragma once

#include "platform/audio/AudioOutput.h"

#include <memory>
#include <pulse/stream.h>

class PulseConnection;

// A playback stream on the PulseAudio server's default sink. Writes never block: they take what
// the server's buffer (about 400 ms) has room for. The position is the server's playback time
// of the stream, which accounts for the sink's latency, so it is the audio heard; when the stream
// runs dry everything written has been heard (the server's clock stops a little short of it
// then). flush() opens a fresh stream, so the new timeline starts at 0 with nothing of the old
// one left in the sink.
class PulseOutput : public AudioOutput {
public:
    static std::unique_ptr<AudioOutput> open(const PcmFormat &format, std::string *error);
    ~PulseOutput() override;

    const PcmFormat &format() const override { return format_; }
    size_t write(const int16_t *samples, size_t frames) override;
    int64_t playedFrames() override;
    void setPaused(bool paused) override;
    void flush() override;
    void setIdle(bool idle) override;
    bool good() override;

private:
    PulseOutput(std::shared_ptr<PulseConnection> connection, const PcmFormat &format);
    // Creates and connects a stream (corked while paused_); the reason when it fails, else "".
    std::string connect();
    void disconnect();
    static void onState(pa_stream *stream, void *userdata);
    static void onUnderflow(pa_stream *stream, void *userdata);

    std::shared_ptr<PulseConnection> connection_;
    PcmFormat format_;
    pa_stream *stream_ = nullptr;
    bool paused_ = true;
    bool idle_ = false;
    int64_t written_ = 0;
    int64_t played_ = 0;
};
