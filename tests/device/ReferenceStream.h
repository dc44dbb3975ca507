#pragma once

#include "platform/audio/PulseConnection.h"

#include <cstdint>
#include <memory>
#include <pulse/stream.h>
#include <pulse/timeval.h>
#include <string>

namespace test {

// A second capture stream on a source, whose samples are read and dropped: what the server has
// taken from the source for it (its write position plus what it reports held on the way) counts
// what the source has captured, without a clock.
class ReferenceStream {
public:
    ReferenceStream(const std::string &source, int rate) : connection_(PulseConnection::open("reference"))
    {
        if (!connection_)
            return;
        PulseConnection::Lock lock(*connection_);
        const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(rate), 1};
        stream_ = pa_stream_new(connection_->context(), "Reference", &spec, nullptr);
        pa_stream_set_read_callback(stream_, onRead, nullptr);
        pa_stream_set_state_callback(stream_, onSignal, connection_.get());
        // Fragments of 10 ms, as the input asks for while it drains.
        const pa_buffer_attr attributes{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1),
                                        uint32_t(pa_usec_to_bytes(10 * PA_USEC_PER_MSEC, &spec))};
        if (pa_stream_connect_record(stream_, source.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
            return;
        while (pa_stream_get_state(stream_) == PA_STREAM_CREATING)
            connection_->wait();
    }
    ~ReferenceStream()
    {
        if (!stream_)
            return;
        PulseConnection::Lock lock(*connection_);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    ReferenceStream(const ReferenceStream &) = delete;
    ReferenceStream &operator=(const ReferenceStream &) = delete;

    bool ready() const { return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY; }

    // The frames the source has captured since this stream opened, as the server counts them
    // now; -1 when it cannot say.
    int64_t capturedFrames() const
    {
        PulseConnection::Lock lock(*connection_);
        if (!connection_->await(pa_stream_update_timing_info(stream_, onSuccess, connection_.get())))
            return -1;
        const pa_timing_info *timing = pa_stream_get_timing_info(stream_);
        if (!timing || timing->write_index_corrupt)
            return -1;
        const size_t held = pa_usec_to_bytes(timing->source_usec, pa_stream_get_sample_spec(stream_));
        return (timing->write_index + int64_t(held)) / int64_t(sizeof(int16_t));
    }

private:
    static void onRead(pa_stream *stream, size_t, void *)
    {
        const void *data;
        size_t bytes;
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0)
            pa_stream_drop(stream);
    }
    static void onSignal(pa_stream *, void *connection) { static_cast<PulseConnection *>(connection)->signal(); }
    static void onSuccess(pa_stream *, int, void *connection) { static_cast<PulseConnection *>(connection)->signal(); }

    std::shared_ptr<PulseConnection> connection_;
    pa_stream *stream_ = nullptr;
};
} // namespace test
