/*
 * Runs one PulseAudio main loop on a thread of its own, which holds mutex_ except while poll()
 * sleeps, so other threads take a Lock to call the context between wake-ups. open() builds the
 * loop, the wake eventfd and the context, starts the thread, then waits on signalled_ until the
 * state callback finds the context settled. The loop's poll runs the idle handlers when nothing is
 * pending, drops the lock, may sleep out the rest of a batch, and notes lastWake_ on return. A
 * Lock cuts such a sleep short through the eventfd.
 */
#include "platform/audio/PulseConnection.h"

#include "platform/audio/RealtimeScheduling.h"

#include <pulse/error.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// The capture's fragment: the recorder's connection wakes once per fragment.
constexpr std::chrono::milliseconds recorderBatch{100};

void onContextState(pa_context *, void *userdata)
{
    // Wakes open(), which keeps waiting until settled() holds.
    static_cast<const PulseConnection *>(userdata)->signal();
}

bool settled(pa_context_state_t state)
{
    // Ready, or failed or terminated: in each case open() stops waiting.
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}
} // namespace

PulseConnection::PulseConnection(std::chrono::milliseconds batch)
    : batch_(batch)
{
}

std::shared_ptr<PulseConnection> PulseConnection::open(const std::string &clientName, std::string *error,
                                                       std::chrono::milliseconds batch)
{
    std::shared_ptr<PulseConnection> connection(new PulseConnection(batch));
    const auto fail = [&](const std::string &why) {
        if (error)
            *error = "No PulseAudio server: " + why;
        return nullptr;
    };
    connection->wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    connection->mainloop_ = pa_mainloop_new();
    if (!connection->mainloop_ || connection->wakeFd_ < 0)
        return fail("the main loop could not be created");
    pa_mainloop_set_poll_func(connection->mainloop_, poll, connection.get());
    connection->context_ = pa_context_new(connection->api(), clientName.c_str());
    if (!connection->context_)
        return fail("the context could not be created");
    pa_context_set_state_callback(connection->context_, onContextState, connection.get());
    if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(connection->lastError());
    {
        // The loop's thread waits for the lock until thread_ names it.
        std::lock_guard starting(connection->mutex_);
        connection->thread_ = std::thread([loop = connection.get()] { loop->run(); });
    }
    // wait() releases this lock while the context connects; on failure the Lock is released before
    // the connection is destroyed, since locals go in reverse order.
    Lock lock(*connection);
    while (!settled(pa_context_get_state(connection->context_)))
        connection->wait();
    if (pa_context_get_state(connection->context_) != PA_CONTEXT_READY)
        return fail(connection->lastError());
    return connection;
}

std::shared_ptr<PulseConnection> PulseConnection::shared(std::string *error)
{
    static std::mutex mutex;
    static std::shared_ptr<PulseConnection> kept;
    std::lock_guard lock(mutex);
    // A connection whose context is no longer ready is replaced; a failed open leaves kept null,
    // so the next call tries again.
    if (!kept || !kept->isConnected())
        kept = open("voicerec recorder", error, recorderBatch);
    return kept;
}

PulseConnection::~PulseConnection()
{
    if (context_) {
        Lock lock(*this);
        // Cleared before disconnecting, so no state callback reaches this object while it is torn
        // down.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
    }
    if (thread_.joinable()) {
        {
            Lock lock(*this);
            // The thread is joined before the context and loop it runs are freed.
            pa_mainloop_quit(mainloop_, 0);
        }
        thread_.join();
    }
    if (context_)
        pa_context_unref(context_);
    if (mainloop_)
        pa_mainloop_free(mainloop_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// The loop's thread carries the audio between the server and the queues: it is a sound thread.
void PulseConnection::run()
{
    pthread_setname_np(pthread_self(), "pulse-loop");
    RealtimeScheduling::request();
    // Blocks until open() has stored thread_, so onLoopThread() is right from the first callback.
    std::lock_guard lock(mutex_);
    lastWake_ = std::chrono::steady_clock::now();
    int result = 0;
    pa_mainloop_run(mainloop_, &result);
}

int PulseConnection::poll(struct pollfd *fds, unsigned long count, int timeout, void *userdata)
{
    auto *self = static_cast<PulseConnection *>(userdata);
    const bool batching = self->batch_.count() > 0;
    // A zero timeout means the loop has more work at once, so neither the idle handlers nor a
    // batch sleep apply.
    if (timeout != 0 && (batching || !self->idleHandlers_.empty())) {
        // Idle handlers run only when this non-blocking check finds nothing ready; a failed poll
        // is returned as it is.
        const int ready = ::poll(fds, count, 0);
        if (ready != 0)
            return ready;
        for (const auto &[owner, handler] : self->idleHandlers_)
            handler();
    }
    self->mutex_.unlock();
    if (batching && timeout != 0)
        timeout = self->sleepOutBatch(timeout);
    const int ready = ::poll(fds, count, timeout);
    // Restored after relocking, so the loop reads the errno of this poll.
    const int pollError = errno; // the loop reads it after a failed poll
    self->mutex_.lock();
    self->lastWake_ = std::chrono::steady_clock::now();
    errno = pollError;
    return ready;
}

int PulseConnection::sleepOutBatch(int timeout)
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    // Example: batch 100 ms, last wake 30 ms ago: rest is 70.
    const int rest = int(ceil<milliseconds>(lastWake_ + batch_ - start).count());
    // No sleep once the batch has passed, when the loop's own timer is due by its end, or while an
    // outside thread holds or waits for a Lock.
    if (rest <= 0 || (timeout >= 0 && timeout <= rest) || lockers_ > 0)
        return timeout;
    pollfd wake{wakeFd_, POLLIN, 0};
    // The counter is read back to zero so the next sleep is not cut short by an old wake.
    if (::poll(&wake, 1, rest) > 0) {
        uint64_t count;
        [[maybe_unused]] const auto drained = ::read(wakeFd_, &count, sizeof count);
    }
    if (timeout < 0)
        return timeout;
    // Timeout 200 with 70 ms slept leaves 130; an infinite timeout stays infinite.
    return std::max(0, timeout - int(duration_cast<milliseconds>(steady_clock::now() - start).count()));
}

std::string PulseConnection::lastError() const
{
    return pa_strerror(pa_context_errno(context_));
}

bool PulseConnection::isConnected() const
{
    Lock lock(*this);
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

PulseConnection::Lock::Lock(const PulseConnection &connection)
    : connection_(connection.onLoopThread() ? nullptr : &connection)
{
    if (!connection_)
        return;
    // Only the first outside holder writes; later ones leave lockers_ above zero, which
    // sleepOutBatch checks before sleeping.
    if (connection_->lockers_++ == 0 && connection_->batch_.count() > 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto woken = ::write(connection_->wakeFd_, &one, sizeof one);
    }
    connection_->mutex_.lock();
}

PulseConnection::Lock::~Lock()
{
    if (!connection_)
        return;
    connection_->mutex_.unlock();
    --connection_->lockers_;
}

void PulseConnection::wait() const
{
    // Releases mutex_ while waiting, so the loop can run the callback that signals, and retakes it
    // before returning.
    signalled_.wait(mutex_);
}

void PulseConnection::signal() const
{
    signalled_.notify_all();
}

bool PulseConnection::await(pa_operation *op) const
{
    if (!op)
        return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        wait();
    pa_operation_unref(op);
    return true;
}

void PulseConnection::addIdleHandler(const void *owner, std::function<void()> handler)
{
    idleHandlers_.emplace_back(owner, std::move(handler));
}

void PulseConnection::removeIdleHandler(const void *owner)
{
    std::erase_if(idleHandlers_, [owner](const auto &entry) { return entry.first == owner; });
}
