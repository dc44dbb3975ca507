// The PulseAudio input on a server of the test's own.
#include "platform/audio/AudioSession.h"
#include "platform/audio/PulseConnection.h"
#include "platform/audio/PulseInput.h"
#include "tests/device/OwnPulseServer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>
#include <thread>

namespace {
constexpr int rate = 44100;

struct CountingSink : AudioInputBackend::Sink {
    std::atomic<int64_t> frames{0};
    void capture(const int16_t *, size_t count) override { frames += int64_t(count); }
    void waitForDelivery() override {}
};

// A second capture stream on a source, whose samples are read and dropped: what the server has
// taken from the source for it (its write position plus what it reports held on the way) counts
// what the source has captured, without a clock.
class ReferenceStream {
public:
    explicit ReferenceStream(const std::string &source) : connection_(PulseConnection::open("reference"))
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
} // namespace

// A source may hold up to a fragment of what it captured before handing it over; a pause or a
// close of the input collects that too. A second stream on the same source, with the short
// fragments the input asks for while it drains, counts what the source captured from just after
// the input opened to just before its pause or close: the input has every one of those samples.
// The count is the server's, not the wall clock's: the null source makes its samples every 20 ms
// and reports none held, so the time since the open may overstate what it has captured. Each end
// three times, at other points of a fragment.
TEST(PulseInput, APauseOrACloseCollectsEverythingTheSourceCapturedBeforeIt)
{
    test::OwnPulseServer server;
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.pactl({"load-module", "module-null-source", "source_name=quiet", "rate=44100", "channels=1"}));
    ASSERT_TRUE(AudioSession::shared().setPreferredInput("quiet"));
    const ReferenceStream reference("quiet");
    ASSERT_TRUE(reference.ready());
    const std::function<void(PulseInput &)> ends[] = {
        [](PulseInput &input) { EXPECT_TRUE(input.setRunning(false, nullptr)); },
        [](PulseInput &input) { input.close(); },
    };
    for (const auto &end : ends) {
        for (const int milliseconds : {130, 170, 250}) {
            CountingSink sink;
            PulseInput input;
            std::string error;
            ASSERT_TRUE(input.open(rate, &sink, &error)) << error;
            const int64_t atOpen = reference.capturedFrames();
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            const int64_t beforeEnd = reference.capturedFrames();
            end(input);
            ASSERT_GE(atOpen, 0);
            ASSERT_GE(beforeEnd, atOpen);
            EXPECT_GE(sink.frames, beforeEnd - atOpen) << "ended " << milliseconds << " ms after the open";
        }
    }
    AudioSession::shared().setPreferredInput("");
}
