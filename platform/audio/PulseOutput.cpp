#include "platform/audio/PulseOutput.h"

#include "platform/audio/PulseConnection.h"

#include <algorithm>

namespace {

// The server buffers this much of the stream's audio ahead of the sink: enough that a player's
// thread held up for a moment on a busy machine finds the device still playing. It is the
// stream's own buffer, on top of the sink's latency, so another client that makes the sink's
// latency short (a monitor recording, a call) does not make it short too.
constexpr double kBufferSeconds = 0.4;

} // namespace

std::unique_ptr<AudioOutput> PulseOutput::open(const PcmFormat &format, std::string *error)
{
    if (!format.valid()) {
        if (error)
            *error = "unsupported sample format";
        return nullptr;
    }
    auto connection = PulseConnection::open("voicerec player", error);
    if (!connection)
        return nullptr;
    std::unique_ptr<PulseOutput> output(new PulseOutput(std::move(connection), format));
    const std::string why = output->connect();
    if (!why.empty()) {
        if (error)
            *error = why;
        return nullptr;
    }
    return output;
}

PulseOutput::PulseOutput(std::shared_ptr<PulseConnection> connection, const PcmFormat &format)
    : connection_(std::move(connection)), format_(format)
{
}

PulseOutput::~PulseOutput()
{
    disconnect();
}

void PulseOutput::onState(pa_stream *, void *userdata)
{
    static_cast<PulseOutput *>(userdata)->connection_->signal();
}

// On the server's thread, with the loop locked.
void PulseOutput::onUnderflow(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<PulseOutput *>(userdata);
    if (stream == self->stream_)
        self->played_ = self->written_;
}

std::string PulseOutput::connect()
{
    PulseConnection::Lock lock(*connection_);
    const pa_sample_spec spec{PA_SAMPLE_S16NE, uint32_t(format_.sampleRate), uint8_t(format_.channels)};
    pa_channel_map map;
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(connection_->context(), "Playback", &spec, &map);
    if (!stream_)
        return "Could not create the playback stream: " + connection_->lastError();
    pa_stream_set_state_callback(stream_, onState, this);
    pa_stream_set_underflow_callback(stream_, onUnderflow, this);
    const auto buffer = uint32_t(kBufferSeconds * format_.sampleRate) * uint32_t(format_.bytesPerFrame());
    const pa_buffer_attr attributes{uint32_t(-1), buffer, uint32_t(-1), uint32_t(-1), uint32_t(-1)};
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                         (paused_ ? PA_STREAM_START_CORKED : 0));
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0)
        return "Could not open the output: " + connection_->lastError();
    pa_stream_state_t state;
    while ((state = pa_stream_get_state(stream_)) == PA_STREAM_CREATING)
        connection_->wait();
    if (state != PA_STREAM_READY)
        return "Could not open the output: " + connection_->lastError();
    written_ = 0;
    played_ = 0;
    return {};
}

void PulseOutput::disconnect()
{
    PulseConnection::Lock lock(*connection_);
    if (!stream_)
        return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

size_t PulseOutput::write(const int16_t *samples, size_t frames)
{
    PulseConnection::Lock lock(*connection_);
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return 0;
    const size_t room = pa_stream_writable_size(stream_);
    if (room == size_t(-1))
        return 0;
    const size_t taken = std::min(frames, room / size_t(format_.bytesPerFrame()));
    if (taken == 0 || pa_stream_write(stream_, samples, taken * size_t(format_.bytesPerFrame()), nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return 0;
    written_ += int64_t(taken);
    return taken;
}

int64_t PulseOutput::playedFrames()
{
    PulseConnection::Lock lock(*connection_);
    pa_usec_t time = 0;
    if (stream_ && pa_stream_get_time(stream_, &time) == 0) {
        const auto frames = int64_t(double(time) * format_.sampleRate / 1e6);
        played_ = std::clamp(frames, played_, written_);
    }
    return played_;
}

void PulseOutput::setPaused(bool paused)
{
    PulseConnection::Lock lock(*connection_);
    paused_ = paused;
    if (stream_)
        if (pa_operation *op = pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
}

void PulseOutput::flush()
{
    disconnect();
    connect();
}

void PulseOutput::setIdle(bool idle)
{
    PulseConnection::Lock lock(*connection_);
    // Nothing more is coming for now: play what is buffered even if it is less than the server
    // waits for before it starts.
    if (idle && !idle_ && stream_ && !paused_)
        if (pa_operation *op = pa_stream_trigger(stream_, nullptr, nullptr))
            pa_operation_unref(op);
    idle_ = idle;
}

bool PulseOutput::good()
{
    PulseConnection::Lock lock(*connection_);
    return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY;
}
