#include "platform/audio/PulseInput.h"

#include "platform/audio/AudioSession.h"
#include "platform/audio/PulseConnection.h"
#include "platform/core/Log.h"

#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cstring>

namespace {
// The capture fragment: the stream's data comes in pieces of this length. The level meters
// show each piece slice by slice (AudioInputQueue), so its length sets wake-ups, not their pace.
constexpr int fragmentMilliseconds = 100;
// While draining at close, the fragment asked for so the source hands over what it holds soon.
constexpr int drainFragmentMilliseconds = 10;
// The longest a pause or a stop waits for what the source captured before it. A source that
// follows the short fragment asked for hands it over well within this; one with a fixed large
// latency (seconds) would make the click wait that long, and keep it as captured after the click.
constexpr pa_usec_t drainGrace = 150 * PA_USEC_PER_MSEC;

uint32_t fragmentBytes(int sampleRate, int milliseconds)
{
    return uint32_t(sampleRate * milliseconds / 1000 * int(sizeof(int16_t)));
}

struct SourceQuery {
    const PulseConnection *connection;
    std::string defaultSource;
    bool defaultIsMonitor = false;
    std::string lastMicrophone;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    if (info && info->default_source_name)
        query->defaultSource = info->default_source_name;
    query->connection->signal();
}

void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *query = static_cast<SourceQuery *>(userdata);
    if (eol) {
        query->connection->signal();
        return;
    }
    if (!info)
        return;
    const bool monitor = info->monitor_of_sink != PA_INVALID_INDEX;
    if (info->name == query->defaultSource)
        query->defaultIsMonitor = monitor;
    if (!monitor)
        query->lastMicrophone = info->name;
}
} // namespace

std::string PulseInput::chooseSource(const PulseConnection &connection, const std::string &preferred)
{
    if (!preferred.empty())
        return preferred;
    SourceQuery query{&connection, {}, false, {}};
    PulseConnection::Lock lock(connection);
    connection.await(pa_context_get_server_info(connection.context(), onServerInfo, &query));
    connection.await(pa_context_get_source_info_list(connection.context(), onSourceInfo, &query));
    if (!query.defaultSource.empty() && !query.defaultIsMonitor)
        return query.defaultSource;
    return query.lastMicrophone;
}

PulseInput::~PulseInput()
{
    close();
}

bool PulseInput::open(int sampleRate, Sink *sink, std::string *error)
{
    connection_ = PulseConnection::shared(error);
    if (!connection_)
        return false;
    sink_ = sink;
    const std::string why = connect(sampleRate);
    if (why.empty())
        return true;
    if (error)
        *error = why;
    close();
    return false;
}

std::string PulseInput::connect(int sampleRate)
{
    const std::string source = chooseSource(*connection_, AudioSession::shared().preferredInput());
    if (source.empty())
        return "No microphone: the PulseAudio server has no input source";
    PulseConnection::Lock lock(*connection_);
    const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(sampleRate), 1};
    stream_ = pa_stream_new(connection_->context(), "Recording", &spec, nullptr);
    if (!stream_)
        return "Could not create the capture stream: " + connection_->lastError();
    pa_stream_set_read_callback(stream_, onRead, this);
    pa_stream_set_event_callback(stream_, onEvent, this);
    pa_stream_set_state_callback(stream_, onState, this);
    connection_->addIdleHandler(this, [this] { handOver(); });
    const pa_buffer_attr attributes{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1),
                                    fragmentBytes(sampleRate, fragmentMilliseconds)};
    if (pa_stream_connect_record(stream_, source.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
        return "Could not open the input \"" + source + "\": " + connection_->lastError();
    pa_stream_state_t state;
    while ((state = pa_stream_get_state(stream_)) == PA_STREAM_CREATING)
        connection_->wait();
    if (state != PA_STREAM_READY)
        return "Could not open the input \"" + source + "\": " + connection_->lastError();
    ready_ = true;
    return {};
}

bool PulseInput::setRunning(bool running, std::string *error)
{
    if (!stream_) {
        if (error)
            *error = "The input is not open";
        return false;
    }
    PulseConnection::Lock lock(*connection_);
    if (running) {
        requestFragment(fragmentMilliseconds);
        keptBytes_ = noLimit;
    } else {
        drain();
    }
    lastSuccess_ = 0;
    if (!connection_->await(pa_stream_cork(stream_, running ? 0 : 1, onSuccess, this)) || !lastSuccess_) {
        if (error)
            *error = connection_->lastError();
        return false;
    }
    return true;
}

void PulseInput::close()
{
    if (!connection_)
        return;
    {
        PulseConnection::Lock lock(*connection_);
        if (stream_) {
            drain();
            // Callbacks run with the loop locked: once they are cleared here, none runs again.
            connection_->removeIdleHandler(this);
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_event_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }
    connection_.reset();
    sink_ = nullptr;
}

void PulseInput::requestFragment(int milliseconds)
{
    pa_buffer_attr attributes = *pa_stream_get_buffer_attr(stream_);
    attributes.fragsize = fragmentBytes(int(pa_stream_get_sample_spec(stream_)->rate), milliseconds);
    if (pa_operation *op = pa_stream_set_buffer_attr(stream_, &attributes, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulseInput::drain()
{
    handOver();
    if (!ready_ || pa_stream_get_state(stream_) != PA_STREAM_READY || pa_stream_is_corked(stream_) == 1)
        return;
    const pa_usec_t deadline = pa_rtclock_now() + drainGrace;
    requestFragment(drainFragmentMilliseconds);
    // The server's count at the click: what it holds for the stream and what the source reports
    // it holds.
    const uint64_t atClick = capturedBytes();
    if (atClick == 0)
        return;
    // That count misses what the source has captured but not yet handed over and does not report
    // as held (the null source hands over every 20 ms and reports nothing held). A second count,
    // taken once the first has been read, holds it, if the source hands it over within the wait:
    // a hand-over or so more than the click needs. Of what comes after the first count no more
    // than the wait's length is kept, so a source that hands over seconds at a time adds little
    // of what it captured after the click.
    keptBytes_ = atClick + pa_usec_to_bytes(drainGrace, pa_stream_get_sample_spec(stream_));
    if (!readUntil(atClick, deadline)) {
        Log::write("The recording input had not handed over its last %@ bytes by the pause or stop; they are not kept",
                   {std::to_string(atClick - readBytes_)});
        return;
    }
    readUntil(std::min(capturedBytes(), keptBytes_), deadline);
}

uint64_t PulseInput::capturedBytes()
{
    if (!connection_->await(pa_stream_update_timing_info(stream_, onSuccess, this)))
        return 0;
    const pa_timing_info *timing = pa_stream_get_timing_info(stream_);
    if (!timing || timing->write_index_corrupt || timing->write_index < 0)
        return 0;
    // The server's write position plus what the device still holds.
    return uint64_t(timing->write_index) + pa_usec_to_bytes(timing->source_usec, pa_stream_get_sample_spec(stream_));
}

bool PulseInput::readUntil(uint64_t bytes, pa_usec_t deadline)
{
    drainTimedOut_ = false;
    pa_time_event *timer = pa_context_rttime_new(connection_->context(), deadline, onDrainTimeout, this);
    draining_ = true;
    while (readBytes_ < bytes && !drainTimedOut_ && pa_stream_get_state(stream_) == PA_STREAM_READY)
        connection_->wait();
    draining_ = false;
    if (timer)
        connection_->api()->time_free(timer);
    return readBytes_ >= bytes;
}

void PulseInput::onDrainTimeout(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata)
{
    auto *self = static_cast<PulseInput *>(userdata);
    self->drainTimedOut_ = true;
    self->connection_->signal();
}

void PulseInput::onRead(pa_stream *stream, size_t, void *userdata)
{
    auto *self = static_cast<PulseInput *>(userdata);
    const void *data;
    size_t bytes;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        // What comes past the count of a pause or a stop was captured after it.
        const size_t kept = size_t(std::min<uint64_t>(bytes, self->keptBytes_ - std::min(self->keptBytes_, self->readBytes_)));
        self->keep(data ? static_cast<const int16_t *>(data) : nullptr, kept / sizeof(int16_t));
        pa_stream_drop(stream);
        self->readBytes_ += bytes;
    }
    if (self->draining_) {
        self->handOver();
        self->connection_->signal();
    }
}

void PulseInput::keep(const int16_t *samples, size_t frames)
{
    if (samples)
        pending_.insert(pending_.end(), samples, samples + frames);
    else
        pending_.resize(pending_.size() + frames); // a hole (lost samples) as silence, so time stays true
}

void PulseInput::handOver()
{
    if (pending_.empty())
        return;
    sink_->capture(pending_.data(), pending_.size());
    pending_.clear();
}

void PulseInput::onEvent(pa_stream *, const char *name, pa_proplist *, void *)
{
    if (std::strcmp(name, PA_STREAM_EVENT_REQUEST_CORK) == 0)
        AudioSession::shared().interrupt(AudioSession::Interruption::Began);
    else if (std::strcmp(name, PA_STREAM_EVENT_REQUEST_UNCORK) == 0)
        AudioSession::shared().interrupt(AudioSession::Interruption::Ended, true);
}

void PulseInput::onState(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<PulseInput *>(userdata);
    // A stream that fails once it runs has lost its device (unplugged, killed, server gone):
    // the queue is told, and the recording stops with everything captured so far kept.
    if (self->ready_ && self->sink_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        self->ready_ = false;
        const std::string reason = self->connection_->lastError();
        Log::write("The recording input was lost: %@", {reason});
        self->sink_->lost(reason);
    }
    self->connection_->signal();
}

void PulseInput::onSuccess(pa_stream *, int success, void *userdata)
{
    auto *self = static_cast<PulseInput *>(userdata);
    self->lastSuccess_ = success;
    self->connection_->signal();
}
