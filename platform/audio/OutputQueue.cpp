#include "platform/audio/OutputQueue.h"

#include "platform/audio/AudioOutput.h"
#include "platform/audio/RealtimeScheduling.h"
#include "platform/audio/TimeStretch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// How long the queue's thread sleeps when the device has neither room nor news.
constexpr auto pollInterval = std::chrono::milliseconds(5);

// The threads of queues disposed of from their own callback. A thread cannot join itself, so
// such a thread, told to quit, is joined here once its callback has returned: by the next queue
// created or disposed of on another thread, and at the latest when the program exits.
class EndedThreads {
public:
    static EndedThreads &shared()
    {
        static EndedThreads threads;
        return threads;
    }
    ~EndedThreads() { joinAll(); }

    void adopt(std::thread thread)
    {
        std::lock_guard lock(mutex_);
        threads_.push_back(std::move(thread));
    }

    // Joins every adopted thread but the calling one, which stays for a later call.
    void joinAll()
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (auto &thread : threads) {
            if (thread.get_id() == std::this_thread::get_id())
                adopt(std::move(thread));
            else
                thread.join();
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

} // namespace

// Everything the queue's thread works on. The thread holds it too, so a queue disposed of from
// inside its own callback stays valid until the callback has returned.
struct OutputQueue::State {
    // A buffer handed to the device, heard once the position reaches sourceEnd.
    struct Pending {
        Buffer *buffer;
        double sourceEnd;
    };
    // The point of the device timeline at which the audio up to sourceEnd has been heard.
    struct Marker {
        int64_t timelineEnd = 0;
        double sourceEnd = 0;
    };

    PcmFormat format;
    Callback callback;
    std::function<void()> deviceLost;
    bool lostReported = false;
    std::unique_ptr<AudioOutput> output;
    TimeStretch stretch;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable callbackDone;
    std::thread thread;
    std::vector<std::unique_ptr<Buffer>> buffers;
    std::deque<Buffer *> enqueued;
    std::deque<Pending> pending;
    std::vector<int16_t> backlog;     // device audio not yet taken by the device
    size_t backlogOffset = 0;
    std::deque<Marker> markers;
    Marker heardBase;
    int64_t timelineQueued = 0;       // device frames written or in the backlog
    int64_t sourceFed = 0;            // source frames taken from enqueued buffers
    double sourceRendered = 0;        // source frames the device audio so far stands for
    bool stretchHolds = false;
    bool clientQuiet = false;         // the last callback returned without enqueuing anything
    bool running = false;
    bool paused = false;
    bool quit = false;
    bool inCallback = false;
    int callbackHolds = 0;
    bool timePitch = false;
    double rate = 1.0;

    State(const PcmFormat &format, Callback callback, std::unique_ptr<AudioOutput> output)
        : format(format), callback(std::move(callback)), output(std::move(output)), stretch(format, 1.0)
    {
    }

    bool stretching() const { return timePitch && rate != 1.0; }
    bool onQueueThread() const { return std::this_thread::get_id() == thread.get_id(); }

    void run()
    {
        std::unique_lock lock(mutex);
        while (!quit) {
            if (!running || paused) {
                wake.wait(lock);
                continue;
            }
            if (!output->good()) {
                reportLost(lock);
                continue;
            }
            lostReported = false;
            bool progressed = deliverHeard(lock);
            progressed |= writeBacklog();
            if (backlogOffset == backlog.size()) {
                if (!enqueued.empty()) {
                    render(enqueued.front());
                    enqueued.pop_front();
                    progressed = true;
                } else if (stretchHolds && (clientQuiet || needsHeldAudio())) {
                    // The client has nothing more for now: what the stretcher holds is the end
                    // and goes out while the device still plays what went before.
                    finishStretch();
                    progressed = true;
                }
            }
            // With nothing more to write until a buffer has been heard and the client has
            // answered, the device plays all it has, however little: a device that waited for
            // more before it played on would never let the rest be heard. What the stretcher
            // still holds counts as nothing to write: it comes out only once a buffer has been
            // heard (the client then enqueues more, or goes quiet and it is flushed).
            const bool nothingToWrite = enqueued.empty() && backlogOffset == backlog.size();
            output->setIdle(nothingToWrite);
            if (nothingToWrite && pending.empty())
                wake.wait(lock);
            else if (!progressed)
                wake.wait_for(lock, pollInterval);
        }
    }

    // Calls the client outside the lock; reset() and stop() wait for it to return.
    void callClient(std::unique_lock<std::mutex> &lock, const std::function<void()> &call)
    {
        inCallback = true;
        lock.unlock();
        call();
        lock.lock();
        inCallback = false;
        callbackDone.notify_all();
    }

    // Tells the client once that its audio will not be heard, then waits for it to act.
    void reportLost(std::unique_lock<std::mutex> &lock)
    {
        if (!lostReported && deviceLost) {
            lostReported = true;
            const auto handler = deviceLost; // a copy: the handler may be replaced meanwhile
            callClient(lock, handler);
        }
        wake.wait_for(lock, pollInterval * 20);
    }

    // Hands back every buffer that has been heard, one callback at a time, outside the lock.
    bool deliverHeard(std::unique_lock<std::mutex> &lock)
    {
        bool delivered = false;
        while (!pending.empty() && callbackHolds == 0 && !quit && pending.front().sourceEnd <= heardSource()) {
            Buffer *buffer = pending.front().buffer;
            pending.pop_front();
            clientQuiet = true; // until the client enqueues
            callClient(lock, [this, buffer] { callback(buffer); });
            delivered = true;
        }
        return delivered;
    }

    bool writeBacklog()
    {
        const size_t channels = size_t(format.channels);
        const size_t frames = (backlog.size() - backlogOffset) / channels;
        if (frames == 0)
            return false;
        const size_t written = output->write(backlog.data() + backlogOffset, frames);
        backlogOffset += written * channels;
        if (backlogOffset == backlog.size()) {
            backlog.clear();
            backlogOffset = 0;
        }
        return written > 0;
    }

    void appendToBacklog(const int16_t *samples, size_t count, double sourceEnd)
    {
        if (count == 0)
            return;
        backlog.insert(backlog.end(), samples, samples + count);
        timelineQueued += int64_t(count / size_t(format.channels));
        markers.push_back({timelineQueued, sourceEnd});
    }

    void render(Buffer *buffer)
    {
        const auto *samples = reinterpret_cast<const int16_t *>(buffer->audioData.data());
        const size_t frames = buffer->audioDataByteSize / size_t(format.bytesPerFrame());
        sourceFed += int64_t(frames);
        if (stretching()) {
            std::vector<int16_t> out;
            stretch.process(samples, frames, out);
            stretchHolds = true;
            const double produced = double(out.size() / size_t(format.channels));
            sourceRendered = std::min(double(sourceFed), sourceRendered + produced * stretch.tempo());
            appendToBacklog(out.data(), out.size(), sourceRendered);
        } else {
            if (stretchHolds)
                finishStretch();
            sourceRendered = double(sourceFed);
            appendToBacklog(samples, frames * size_t(format.channels), sourceRendered);
        }
        pending.push_back({buffer, double(sourceFed)});
    }

    // Whether the client waits for audio the stretcher holds back: the oldest buffer out is not
    // covered by what went to the device, so it cannot be handed back (and refilled) without it.
    // While it is covered, the client gets it back once the device has played on, and flushing
    // the stretcher meanwhile would break the stretched stream in the middle.
    bool needsHeldAudio() const
    {
        return pending.empty() || pending.front().sourceEnd > sourceRendered;
    }

    // Pushes out the audio the stretcher still holds: it stands for the rest of the fed source.
    void finishStretch()
    {
        std::vector<int16_t> out;
        stretch.finish(out);
        stretchHolds = false;
        sourceRendered = double(sourceFed);
        if (out.empty() && !markers.empty())
            markers.back().sourceEnd = sourceRendered;
        else if (out.empty())
            heardBase.sourceEnd = std::max(heardBase.sourceEnd, sourceRendered);
        else
            appendToBacklog(out.data(), out.size(), sourceRendered);
    }

    // The heard position in source frames: the device position mapped through the markers.
    double heardSource()
    {
        const int64_t played = output->playedFrames();
        while (!markers.empty() && markers.front().timelineEnd <= played) {
            heardBase = markers.front();
            markers.pop_front();
        }
        if (markers.empty())
            return heardBase.sourceEnd;
        const Marker &next = markers.front();
        const double fraction = double(played - heardBase.timelineEnd) / double(next.timelineEnd - heardBase.timelineEnd);
        return heardBase.sourceEnd + fraction * (next.sourceEnd - heardBase.sourceEnd);
    }

    // Drops all queued audio; waits for a running callback unless called from it.
    void dropAll(std::unique_lock<std::mutex> &lock)
    {
        if (!onQueueThread()) {
            ++callbackHolds;
            callbackDone.wait(lock, [this] { return !inCallback; });
            --callbackHolds;
        }
        enqueued.clear();
        pending.clear();
        backlog.clear();
        backlogOffset = 0;
        markers.clear();
        heardBase = {};
        timelineQueued = 0;
        sourceFed = 0;
        sourceRendered = 0;
        stretch.reset();
        stretchHolds = false;
        clientQuiet = false;
        output->flush();
        wake.notify_all();
    }

    bool isQueued(const Buffer *buffer) const
    {
        return std::find(enqueued.begin(), enqueued.end(), buffer) != enqueued.end() ||
               std::any_of(pending.begin(), pending.end(), [buffer](const Pending &p) { return p.buffer == buffer; });
    }

    bool owns(const Buffer *buffer) const
    {
        return std::any_of(buffers.begin(), buffers.end(), [buffer](const auto &own) { return own.get() == buffer; });
    }
};

std::unique_ptr<OutputQueue> OutputQueue::create(const PcmFormat &format, Callback callback, std::string *error)
{
    auto output = AudioOutput::open(format, error);
    if (!output)
        return nullptr;
    auto state = std::make_shared<State>(format, std::move(callback), std::move(output));
    if (!state->stretch.valid()) {
        if (error)
            *error = state->stretch.error();
        return nullptr;
    }
    EndedThreads::shared().joinAll();
    std::lock_guard lock(state->mutex);
    state->thread = std::thread([state] {
        RealtimeScheduling::request();
        state->run();
    });
    return std::unique_ptr<OutputQueue>(new OutputQueue(state));
}

OutputQueue::OutputQueue(std::shared_ptr<State> state) : state_(std::move(state)) {}

OutputQueue::~OutputQueue()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->quit = true;
        state_->output->setPaused(true);
        state_->wake.notify_all();
    }
    if (state_->onQueueThread()) {
        EndedThreads::shared().adopt(std::move(state_->thread));
        return;
    }
    state_->thread.join();
    EndedThreads::shared().joinAll();
}

const PcmFormat &OutputQueue::format() const
{
    return state_->format;
}

OutputQueue::Buffer *OutputQueue::allocateBuffer(uint32_t capacityBytes)
{
    auto buffer = std::make_unique<Buffer>();
    buffer->audioData.resize(capacityBytes);
    std::lock_guard lock(state_->mutex);
    state_->buffers.push_back(std::move(buffer));
    return state_->buffers.back().get();
}

bool OutputQueue::freeBuffer(Buffer *buffer)
{
    std::lock_guard lock(state_->mutex);
    if (state_->isQueued(buffer))
        return false;
    auto &buffers = state_->buffers;
    const auto it = std::find_if(buffers.begin(), buffers.end(), [buffer](const auto &own) { return own.get() == buffer; });
    if (it == buffers.end())
        return false;
    buffers.erase(it);
    return true;
}

bool OutputQueue::enqueue(Buffer *buffer)
{
    std::lock_guard lock(state_->mutex);
    if (!buffer || !state_->owns(buffer) || state_->isQueued(buffer) ||
        buffer->audioDataByteSize > buffer->audioData.size() ||
        buffer->audioDataByteSize % uint32_t(state_->format.bytesPerFrame()) != 0)
        return false;
    state_->enqueued.push_back(buffer);
    state_->clientQuiet = false;
    state_->output->setIdle(false);
    state_->wake.notify_all();
    return true;
}

void OutputQueue::start()
{
    std::lock_guard lock(state_->mutex);
    state_->running = true;
    state_->paused = false;
    state_->output->setPaused(false);
    state_->wake.notify_all();
}

void OutputQueue::pause()
{
    std::lock_guard lock(state_->mutex);
    state_->paused = true;
    state_->output->setPaused(true);
}

void OutputQueue::reset()
{
    std::unique_lock lock(state_->mutex);
    state_->dropAll(lock);
}

void OutputQueue::stop()
{
    std::unique_lock lock(state_->mutex);
    state_->running = false;
    state_->output->setPaused(true);
    state_->dropAll(lock);
}

void OutputQueue::setDeviceLostHandler(std::function<void()> handler)
{
    std::lock_guard lock(state_->mutex);
    state_->deviceLost = std::move(handler);
}

void OutputQueue::setTimePitch(bool enabled)
{
    std::lock_guard lock(state_->mutex);
    state_->timePitch = enabled;
}

bool OutputQueue::timePitch() const
{
    std::lock_guard lock(state_->mutex);
    return state_->timePitch;
}

bool OutputQueue::setPlayRate(double rate)
{
    if (!(rate >= TimeStretch::minimumTempo && rate <= TimeStretch::maximumTempo))
        return false;
    std::lock_guard lock(state_->mutex);
    state_->rate = rate;
    state_->stretch.setTempo(rate);
    return true;
}

double OutputQueue::playRate() const
{
    std::lock_guard lock(state_->mutex);
    return state_->rate;
}

double OutputQueue::heardFrames() const
{
    std::lock_guard lock(state_->mutex);
    return state_->heardSource();
}
