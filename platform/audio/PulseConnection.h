#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

// One connection to the PulseAudio server: a main loop on a thread of its own (where every
// PulseAudio callback runs) and a context connected on it. The server is the one named by
// $PULSE_SERVER, else the user's own; a server is never spawned.
//
// Every call on the context or its streams is made with the loop locked (Lock), except from
// inside a PulseAudio callback, which already runs locked on the loop's thread.
//
// A connection may batch its wake-ups: once it has handled everything that had come, its loop
// sleeps until the batch's length has passed since it last woke, unless a thread holds a Lock
// (it then answers at once) or a timer of the loop is due first. A server hands a capture
// stream every block its source renders (every 10 ms where another client listens with a short
// latency), whatever fragment the stream asked for; batched, the loop wakes once per batch and
// handles the blocks that came meanwhile together. The idle handlers run each time the loop has
// handled everything and is about to sleep, so a stream can pass on together what came in one
// wake-up.
class PulseConnection {
public:
    // Connects and waits until the context is ready. Null when there is no server or it refuses
    // the connection; error (when given) then says why. A batch of zero wakes for every event.
    static std::shared_ptr<PulseConnection> open(const std::string &clientName, std::string *error = nullptr,
                                                 std::chrono::milliseconds batch = {});
    // The connection this process keeps for the recorder (its queries and capture streams),
    // batching its wake-ups at the capture's fragment (100 ms): opened on first use, kept, and
    // opened anew once lost, so a recording's start does not wait for a connection (a thread of
    // its own and several round trips; half a second on a busy machine). Null, with error, when
    // there is no server.
    static std::shared_ptr<PulseConnection> shared(std::string *error = nullptr);
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    pa_mainloop_api *api() const { return pa_mainloop_get_api(mainloop_); }
    pa_context *context() const { return context_; }
    // The context's last error as text.
    std::string lastError() const;
    bool isConnected() const;

    // Holds the loop's lock for its scope (and keeps the loop from sleeping out a batch); does
    // nothing on the loop's own thread.
    class Lock {
    public:
        explicit Lock(const PulseConnection &connection);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        const PulseConnection *connection_;
    };

    // With the lock held: waits until a callback calls signal().
    void wait() const;
    // From a callback: wakes wait().
    void signal() const;
    // With the lock held: waits until the operation is done (its callback must call signal()),
    // then releases it. False when op is null (the call failed at once).
    bool await(pa_operation *op) const;

    // With the lock held: handler runs on the loop's thread, locked, whenever the loop goes idle
    // (see above), until it is removed by its owner.
    void addIdleHandler(const void *owner, std::function<void()> handler);
    void removeIdleHandler(const void *owner);

private:
    explicit PulseConnection(std::chrono::milliseconds batch);
    bool onLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    void run();
    // The loop's poll, entered and left with the lock held.
    static int poll(struct pollfd *fds, unsigned long count, int timeout, void *userdata);
    // Without the lock: sleeps out the rest of the batch, unless a Lock or a timer comes first;
    // answers the timeout left.
    int sleepOutBatch(int timeout);

    const std::chrono::milliseconds batch_;
    pa_mainloop *mainloop_ = nullptr;
    pa_context *context_ = nullptr;
    std::thread thread_;
    mutable std::recursive_mutex mutex_;
    mutable std::condition_variable_any signalled_;
    mutable std::atomic<int> lockers_{0}; // threads other than the loop's holding a Lock
    int wakeFd_ = -1;                     // cuts a batch's sleep short when a Lock is taken
    std::chrono::steady_clock::time_point lastWake_;
    std::vector<std::pair<const void *, std::function<void()>>> idleHandlers_;
};
