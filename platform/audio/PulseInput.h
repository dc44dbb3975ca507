#pragma once

#include "platform/audio/AudioInputBackend.h"

#include <memory>
#include <pulse/stream.h>
#include <vector>

class PulseConnection;

// Capture from a PulseAudio source: the session's preferred input, else the server's default
// source unless that is a monitor of an output, else the last microphone the server lists.
// The stream's record callback only collects samples; once the connection's loop has handled what
// came in its wake-up, they go to the queue in one piece, so the meters pace the whole piece
// slice by slice. Nothing else runs on the PulseAudio thread. Fragments are long (100 ms: ten
// wake-ups a second rather than fifty; the connection wakes as seldom where the server hands over
// shorter blocks), and a pause or close() first collects what the device captured before it, so no sample is lost to a
// fragment still on its way. It waits for that only briefly (150 ms) and keeps no more than that
// past the server's count at the click, so a source with a large latency (one that hands over
// seconds at a time) neither holds the click up nor adds what came long after it. A cork request from the server's policy, and the
// loss of the stream while it runs, are interruptions of the session.
class PulseInput : public AudioInputBackend {
public:
    ~PulseInput() override;
    bool open(int sampleRate, Sink *sink, std::string *error) override;
    bool setRunning(bool running, std::string *error) override;
    void close() override;

    // The source a recording uses (see above); "" when the server has no microphone.
    static std::string chooseSource(const PulseConnection &connection, const std::string &preferred);

private:
    // Opens the stream on the chosen source; the reason when it fails, else "".
    std::string connect(int sampleRate);
    // With the loop locked: asks the server for fragments of this length from now on.
    void requestFragment(int milliseconds);
    // With the loop locked: waits, briefly, until the samples the source had captured have been
    // read, and keeps little captured after.
    void drain();
    // With the loop locked: the bytes the server counts as captured since the stream opened; 0
    // when it cannot say.
    uint64_t capturedBytes();
    // With the loop locked: waits, until the deadline at the latest, until that many bytes have
    // been read; whether they were.
    bool readUntil(uint64_t bytes, pa_usec_t deadline);
    // Collects samples for the sink; a hole (null) as silence.
    void keep(const int16_t *samples, size_t frames);
    // Hands what was collected to the sink (loop locked).
    void handOver();
    static void onDrainTimeout(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *userdata);
    static void onRead(pa_stream *stream, size_t bytes, void *userdata);
    static void onEvent(pa_stream *stream, const char *name, pa_proplist *list, void *userdata);
    static void onState(pa_stream *stream, void *userdata);
    static void onSuccess(pa_stream *stream, int success, void *userdata);

    std::shared_ptr<PulseConnection> connection_;
    pa_stream *stream_ = nullptr;
    Sink *sink_ = nullptr;
    int lastSuccess_ = 0;
    bool ready_ = false; // the stream is running (loop thread)
    static constexpr uint64_t noLimit = UINT64_MAX;
    uint64_t readBytes_ = 0; // read from the stream since it opened, holes included (loop thread)
    uint64_t keptBytes_ = noLimit; // of those, the count up to which any reaches the sink (loop thread)
    bool draining_ = false;
    bool drainTimedOut_ = false;
    std::vector<int16_t> pending_; // collected, not yet handed over (loop thread)
};
