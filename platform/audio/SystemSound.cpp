/*
 * Plays a numbered WAV resource on a worker thread, each time over its own PulseAudio connection
 * and stream: the file is read at 44100 Hz mono, written in one piece and drained before the
 * stream is taken down. The id is recorded first under logMutex, so played() lists sounds skipped
 * for a missing file or server too.
 */
#include "platform/audio/SystemSound.h"

#include "platform/audio/PulseConnection.h"
#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkerThreads.h"

#include <pulse/stream.h>

#include <mutex>
#include <string>

namespace {
constexpr int rate = 44100;

std::mutex logMutex;
std::vector<int> playedIds;

// Shared by the waiting thread and the callbacks, which run with the connection's loop; done turns
// true when the drain completes.
struct Playback {
    const PulseConnection *connection;
    bool done = false;
};

void onStreamState(pa_stream *, void *userdata)
{
    // Wakes the waiter on every state change, so the connect and drain loops re-check the state.
    static_cast<Playback *>(userdata)->connection->signal();
}

void onDrained(pa_stream *, int, void *userdata)
{
    auto *playback = static_cast<Playback *>(userdata);
    playback->done = true;
    playback->connection->signal();
}

// Plays the samples on the server's default output and returns when they have been heard.
void playOnServer(const std::vector<int16_t> &samples)
{
    const auto connection = PulseConnection::open("voicerec sounds");
    // Without a server the sound is skipped and nothing is logged.
    if (!connection)
        return;
    PulseConnection::Lock lock(*connection);
    const pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 1};
    pa_stream *stream = pa_stream_new(connection->context(), "System sound", &spec, nullptr);
    if (!stream)
        return;
    Playback playback{connection.get()};
    pa_stream_set_state_callback(stream, onStreamState, &playback);
    if (pa_stream_connect_playback(stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) == 0) {
        pa_stream_state_t state;
        while ((state = pa_stream_get_state(stream)) == PA_STREAM_CREATING)
            connection->wait();
        if (state == PA_STREAM_READY &&
            pa_stream_write(stream, samples.data(), samples.size() * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE) == 0) {
            if (pa_operation *op = pa_stream_drain(stream, onDrained, &playback)) {
                // Also stops when the stream leaves the ready state, so a lost server does not
                // keep the worker waiting for a drain that never completes.
                while (!playback.done && pa_stream_get_state(stream) == PA_STREAM_READY)
                    connection->wait();
                pa_operation_unref(op);
            }
        }
        // Cleared before the function returns, so no callback reaches playback after it leaves the
        // stack.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
    }
    // Reached on every path once the stream exists.
    pa_stream_unref(stream);
}
} // namespace

void SystemSound::play(int soundId)
{
    {
        std::lock_guard lock(logMutex);
        playedIds.push_back(soundId);
    }
    // The file is read on the worker thread; the id is captured by value.
    WorkerThreads::shared().start([soundId] {
        std::vector<int16_t> samples;
        std::string error;
        const std::string path = Paths::resource("sounds/" + std::to_string(soundId) + ".wav");
        if (!WavFile::read(path, rate, samples, &error)) {
            Log::write("Could not play system sound %@: %@", {std::to_string(soundId), error});
            return;
        }
        playOnServer(samples);
    });
}

std::vector<int> SystemSound::played()
{
    std::lock_guard lock(logMutex);
    return playedIds;
}

void SystemSound::clearPlayed()
{
    std::lock_guard lock(logMutex);
    playedIds.clear();
}
