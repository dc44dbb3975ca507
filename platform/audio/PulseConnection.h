#pragma once

#include <memory>
#include <string>

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

// One connection to the PulseAudio server: a threaded main loop (its own thread, where every
// PulseAudio callback runs) and a context connected on it. The server is the one named by
// $PULSE_SERVER, else the user's own; a server is never spawned.
//
// Every call on the context or its streams is made with the loop locked (Lock), except from
// inside a PulseAudio callback, which already runs locked on the loop's thread.
class PulseConnection {
public:
    // Connects and waits until the context is ready. Null when there is no server or it refuses
    // the connection; error (when given) then says why.
    static std::shared_ptr<PulseConnection> open(const std::string &clientName, std::string *error = nullptr);
    // The connection this process keeps for the recorder (its queries and capture streams):
    // opened on first use, kept, and opened anew once lost, so a recording's start does not wait
    // for a connection (a thread of its own and several round trips; half a second on a busy
    // machine). Null, with error, when there is no server.
    static std::shared_ptr<PulseConnection> shared(std::string *error = nullptr);
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    pa_threaded_mainloop *mainloop() const { return mainloop_; }
    pa_context *context() const { return context_; }
    // The context's last error as text.
    std::string lastError() const;
    bool isConnected() const;

    // Holds the loop's lock for its scope; does nothing on the loop's own thread.
    class Lock {
    public:
        explicit Lock(const PulseConnection &connection);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *mainloop_;
        bool locked_;
    };

    // With the lock held: waits until a callback calls signal().
    void wait() const;
    // From a callback: wakes wait().
    void signal() const;
    // With the lock held: waits until the operation is done (its callback must call signal()),
    // then releases it. False when op is null (the call failed at once).
    bool await(pa_operation *op) const;

private:
    PulseConnection() = default;
    pa_threaded_mainloop *mainloop_ = nullptr;
    pa_context *context_ = nullptr;
};
