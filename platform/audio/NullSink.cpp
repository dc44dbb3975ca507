/*
 * A sound-free output device for tests, driven by a virtual clock. install() sets the AudioOutput
 * factory; each open creates a Stream that the returned NullOutput (the writer's side) and the
 * sink (the clock's side) share. Writes fill the stream's buffer up to its capacity, advance()
 * moves frames from every stream into its heard record, and disconnect() makes every open stream
 * fail. Each side changes the stream under its mutex and notifies its condition variable, so a
 * play() blocked waiting on the writer wakes when something changes.
 */
#include "platform/audio/NullSink.h"

#include "platform/audio/AudioOutput.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>

// Every field is guarded by mutex; changed is notified after each change that a waiting play()
// must recheck.
struct NullSink::Stream {
    PcmFormat format;
    size_t capacityFrames = 0;
    std::mutex mutex;
    std::condition_variable changed;
    // Interleaved samples; frames = size / channels.
    std::deque<int16_t> buffered;
    // Every sample ever played, kept across flush() and close so heard() can return it.
    std::vector<int16_t> heard;
    int64_t played = 0;
    int64_t playedSeen = 0; // the position the writer last read
    int64_t idleFrom = -1;  // the position the writer had seen when it said it was idle, or -1
    bool started = false;   // playing; a stream that runs dry waits to start again
    bool paused = true;
    bool closed = false;
    bool lost = false;

    // Whether the writer has nothing more to write, knowing everything played so far: it said so
    // after it had seen that position.
    bool writerIdle() const { return idleFrom == played; }

    // Whether the stream plays what it holds: at the start, and again after it has run dry, only
    // once its buffer is full or its writer is idle, as a sound server waits for its start
    // threshold.
    bool canPlay()
    {
        // For example, at 0.25 s and 44100 Hz the capacity is 11025 frames, so a stereo stream
        // starts once it buffers 22050 samples.
        started = started || buffered.size() / size_t(format.channels) >= capacityFrames || writerIdle();
        return started;
    }

    // Plays up to frames of buffered audio; waits for a busy writer while the stream cannot play.
    void play(int64_t frames)
    {
        std::unique_lock lock(mutex);
        while (frames > 0 && !paused) {
            if (canPlay()) {
                const int64_t available = int64_t(buffered.size()) / format.channels;
                // take can be 0 when an idle writer lets an empty stream play; that time is then
                // silence.
                const int64_t take = std::min(available, frames);
                const auto end = buffered.begin() + take * format.channels;
                heard.insert(heard.end(), buffered.begin(), end);
                buffered.erase(buffered.begin(), end);
                played += take;
                frames -= take;
                // Running dry clears started, so the next frames wait again for a full buffer or
                // an idle writer.
                started = !buffered.empty();
                changed.notify_all();
            }
            // Once the writer is idle, the rest of the requested time passes as uncounted silence
            // instead of waiting.
            if (frames == 0 || writerIdle() || closed || lost)
                break;
            const bool supplied = changed.wait_for(lock, std::chrono::seconds(5), [this] {
                return canPlay() || closed || paused || lost;
            });
            // After 5 s with no change, the remaining frames go unplayed rather than blocking the
            // test.
            if (!supplied)
                break;
        }
    }
};

namespace {

class NullOutput : public AudioOutput {
public:
    explicit NullOutput(std::shared_ptr<NullSink::Stream> stream) : stream_(std::move(stream)) {}

    // Marks the stream closed and empties it, so a play() waiting in advance() returns; the stream
    // stays in the sink's list and its heard audio remains.
    ~NullOutput() override
    {
        std::lock_guard lock(stream_->mutex);
        stream_->closed = true;
        stream_->buffered.clear();
        stream_->changed.notify_all();
    }

    const PcmFormat &format() const override { return stream_->format; }

    size_t write(const int16_t *samples, size_t frames) override
    {
        std::lock_guard lock(stream_->mutex);
        if (stream_->lost)
            return 0;
        const size_t channels = size_t(stream_->format.channels);
        // For example, with capacity 100 and 60 buffered frames there is room for 40; the min
        // keeps the subtraction from wrapping.
        const size_t room = stream_->capacityFrames - std::min(stream_->capacityFrames, stream_->buffered.size() / channels);
        const size_t taken = std::min(room, frames);
        stream_->buffered.insert(stream_->buffered.end(), samples, samples + taken * channels);
        if (taken > 0)
            stream_->changed.notify_all();
        return taken;
    }

    int64_t playedFrames() override
    {
        std::lock_guard lock(stream_->mutex);
        // Records what the writer knows, which setIdle() relies on.
        stream_->playedSeen = stream_->played;
        return stream_->played;
    }

    void setPaused(bool paused) override { update([&] { stream_->paused = paused; }); }
    // The writer counts as idle only while played still equals what it had read: if play moved on
    // after that read, the stream waits until the writer reads again.
    void setIdle(bool idle) override { update([&] { stream_->idleFrom = idle ? stream_->playedSeen : -1; }); }
    void flush() override
    {
        update([&] {
            stream_->buffered.clear();
            stream_->played = 0;
            stream_->playedSeen = 0;
            stream_->idleFrom = -1;
        });
    }
    bool good() override
    {
        std::lock_guard lock(stream_->mutex);
        return !stream_->lost;
    }

private:
    // Applies each change under the stream lock, then wakes any waiting play().
    template <class Change>
    void update(Change change)
    {
        std::lock_guard lock(stream_->mutex);
        change();
        stream_->changed.notify_all();
    }

    std::shared_ptr<NullSink::Stream> stream_;
};

} // namespace

NullSink::NullSink(double bufferSeconds) : bufferSeconds_(bufferSeconds) {}

std::shared_ptr<NullSink> NullSink::install(double bufferSeconds)
{
    // Built with new because the constructor is private.
    std::shared_ptr<NullSink> sink(new NullSink(bufferSeconds));
    // Captured weakly so the factory does not keep the sink alive; once the sink is gone, opens
    // fail with "no output device".
    std::weak_ptr<NullSink> weak = sink;
    AudioOutput::setFactory([weak](const PcmFormat &format, std::string *error) -> std::unique_ptr<AudioOutput> {
        auto device = weak.lock();
        if (!device || !format.valid()) {
            if (error)
                *error = device ? "unsupported sample format" : "no output device";
            return nullptr;
        }
        auto stream = std::make_shared<Stream>();
        stream->format = format;
        // For example, 0.25 s at 48000 Hz gives 12000 frames, and never fewer than 1.
        stream->capacityFrames = size_t(std::max(1.0, std::round(device->bufferSeconds_ * format.sampleRate)));
        std::lock_guard lock(device->mutex_);
        device->streams_.push_back(stream);
        return std::make_unique<NullOutput>(stream);
    });
    return sink;
}

NullSink::~NullSink()
{
    AudioOutput::setFactory({});
}

void NullSink::advance(double seconds)
{
    // Playing from a copy of the list means play(), which may wait up to 5 s, runs without mutex_,
    // so streams can still be opened meanwhile.
    std::vector<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard lock(mutex_);
        streams = streams_;
    }
    for (const auto &stream : streams)
        stream->play(std::llround(seconds * stream->format.sampleRate));
}

void NullSink::disconnect()
{
    std::lock_guard lock(mutex_);
    for (const auto &stream : streams_) {
        std::lock_guard streamLock(stream->mutex);
        // Later writes then take nothing and good() answers false; the streams stay listed, so
        // their heard audio remains.
        stream->lost = true;
        stream->buffered.clear();
        stream->changed.notify_all();
    }
}

std::vector<int16_t> NullSink::heard() const
{
    std::vector<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard lock(mutex_);
        streams = streams_;
    }
    std::vector<int16_t> all;
    // Concatenated per stream in open order, not interleaved by time.
    for (const auto &stream : streams) {
        std::lock_guard lock(stream->mutex);
        all.insert(all.end(), stream->heard.begin(), stream->heard.end());
    }
    return all;
}
