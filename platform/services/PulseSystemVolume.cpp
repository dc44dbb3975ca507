/*
 * Reads and sets the default sink's volume over a new PulseAudio connection made for each call.
 * Connection runs a threaded main loop and waits under the loop's lock for signals raised by
 * callbacks or by a two-second timer, so run() turns one asynchronous request into a blocking
 * call. The callbacks write into answers on the caller's stack, which outlive the request because
 * run waits until the operation ends or is cancelled. setVolume first reads the current volume so
 * it can keep the sink's channel count.
 */
#include "platform/services/PulseSystemVolume.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <pulse/pulseaudio.h>

namespace {

// One connection to the server, driven by a threaded main loop; operations wait for their
// answer under the loop's lock.
class Connection {
public:
    Connection()
    {
        // Each early return leaves ready_ false, so run refuses every operation.
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "voicerec volume");
        if (!context_)
            return;
        // Each change of the context's state signals the loop and wakes the wait below.
        pa_context_set_state_callback(context_, &Connection::signal, loop_);
        // PA_CONTEXT_NOAUTOSPAWN: no server is started when none is running.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop_) < 0)
            return;
        pa_threaded_mainloop_lock(loop_);
        // Waits until READY, a failed or terminated state, or two seconds without a state change.
        while (true) {
            const auto state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                ready_ = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || !waitLocked())
                break;
        }
        pa_threaded_mainloop_unlock(loop_);
    }

    ~Connection()
    {
        // The loop thread is stopped before the context is disconnected and released, and the loop
        // is freed last.
        if (loop_)
            pa_threaded_mainloop_stop(loop_);
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_)
            pa_threaded_mainloop_free(loop_);
    }

    bool ready() const { return ready_; }

    // Runs an operation made by start and waits until it is done; false on timeout or failure.
    bool run(const std::function<pa_operation *(pa_context *, pa_threaded_mainloop *)> &start)
    {
        if (!ready_)
            return false;
        pa_threaded_mainloop_lock(loop_);
        pa_operation *operation = start(context_, loop_);
        // A null operation counts as a failure.
        bool done = operation != nullptr;
        while (done && pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            done = waitLocked();
        if (operation) {
            // On timeout the operation is cancelled, so its callback no longer fires into an
            // answer that is about to go out of scope.
            if (!done)
                pa_operation_cancel(operation);
            pa_operation_unref(operation);
        }
        pa_threaded_mainloop_unlock(loop_);
        return done;
    }

    static void signal(pa_context *, void *loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0); }

private:
    // Waits for the next signal of the loop, at most two seconds (the loop has no timed wait, so
    // a timer event signals it).
    bool waitLocked()
    {
        // Any signal wakes the wait, but only the timer sets timedOut_. A wake-up does not mean
        // the operation has finished, so run checks the operation's state again.
        timedOut_ = false;
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop_);
        timeval when{};
        // The deadline is the current time plus two seconds.
        pa_timeval_add(pa_gettimeofday(&when), 2 * PA_USEC_PER_SEC);
        pa_time_event *timer = api->time_new(api, &when, &Connection::onTimeout, this);
        pa_threaded_mainloop_wait(loop_);
        // The timer is freed after every wait, whether it fired or not, so timers do not pile up.
        api->time_free(timer);
        return !timedOut_;
    }

    static void onTimeout(pa_mainloop_api *, pa_time_event *, const timeval *, void *self)
    {
        auto *connection = static_cast<Connection *>(self);
        connection->timedOut_ = true;
        pa_threaded_mainloop_signal(connection->loop_, 0);
    }

    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    bool ready_ = false;
    bool timedOut_ = false;
};

struct SinkAnswer {
    pa_threaded_mainloop *loop = nullptr;
    bool found = false;
    pa_cvolume volume{};
};

void onSink(pa_context *, const pa_sink_info *info, int eol, void *data)
{
    auto *answer = static_cast<SinkAnswer *>(data);
    // The callback comes once per sink and then once more with eol set; only the first sink is
    // kept, and every call signals the waiter.
    if (eol == 0 && info && !answer->found) {
        answer->found = true;
        answer->volume = info->volume;
    }
    pa_threaded_mainloop_signal(answer->loop, 0);
}

void onSuccess(pa_context *, int success, void *data)
{
    auto *answer = static_cast<std::pair<pa_threaded_mainloop *, bool> *>(data);
    answer->second = success != 0;
    pa_threaded_mainloop_signal(answer->first, 0);
}

// The default sink is named "@DEFAULT_SINK@" in every request.
constexpr const char *defaultSink = "@DEFAULT_SINK@";

std::optional<pa_cvolume> defaultSinkVolume(Connection &connection)
{
    SinkAnswer answer;
    const bool done = connection.run([&](pa_context *context, pa_threaded_mainloop *loop) {
        answer.loop = loop;
        return pa_context_get_sink_info_by_name(context, defaultSink, onSink, &answer);
    });
    // A timeout, a failed request or a missing default sink all give no volume.
    if (!done || !answer.found)
        return std::nullopt;
    return answer.volume;
}

} // namespace

std::optional<float> PulseSystemVolume::volume()
{
    Connection connection;
    const auto volume = defaultSinkVolume(connection);
    if (!volume)
        return std::nullopt;
    // The channel average is divided by PA_VOLUME_NORM and clamped, so a sink boosted to 1.5 times
    // norm reads 1.0 and one at half of norm reads 0.5.
    return std::clamp(float(pa_cvolume_avg(&*volume)) / float(PA_VOLUME_NORM), 0.0f, 1.0f);
}

bool PulseSystemVolume::setVolume(float volume)
{
    Connection connection;
    auto current = defaultSinkVolume(connection);
    if (!current) {
        Log::write("Could not reach the audio server's output volume");
        return false;
    }
    // The input is clamped to 0..1 and then scaled: 0.25 gives 0.25 × 65536 = 16384.
    const auto level = pa_volume_t(std::lround(std::clamp(volume, 0.0f, 1.0f) * float(PA_VOLUME_NORM)));
    // Every channel gets the same level, so any balance between channels is lost.
    pa_cvolume_set(&*current, current->channels, level);
    std::pair<pa_threaded_mainloop *, bool> answer{nullptr, false};
    // The same connection is used for the write that was used for the read.
    const bool done = connection.run([&](pa_context *context, pa_threaded_mainloop *loop) {
        answer.first = loop;
        return pa_context_set_sink_volume_by_name(context, defaultSink, &*current, onSuccess, &answer);
    });
    // True only when the operation finished and the server reported success.
    return done && answer.second;
}
