#include "platform/audio/PulseConnection.h"

#include "platform/audio/RealtimeScheduling.h"

#include <pulse/error.h>

#include <mutex>

namespace {
void onContextState(pa_context *, void *userdata)
{
    static_cast<const PulseConnection *>(userdata)->signal();
}

bool settled(pa_context_state_t state)
{
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}
} // namespace

std::shared_ptr<PulseConnection> PulseConnection::open(const std::string &clientName, std::string *error)
{
    std::shared_ptr<PulseConnection> connection(new PulseConnection);
    const auto fail = [&](const std::string &why) {
        if (error)
            *error = "No PulseAudio server: " + why;
        return nullptr;
    };
    connection->mainloop_ = pa_threaded_mainloop_new();
    if (!connection->mainloop_)
        return fail("the main loop could not be created");
    connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->mainloop_), clientName.c_str());
    if (!connection->context_)
        return fail("the context could not be created");
    pa_context_set_state_callback(connection->context_, onContextState, connection.get());
    if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(connection->lastError());
    if (pa_threaded_mainloop_start(connection->mainloop_) < 0)
        return fail("the main loop could not be started");
    Lock lock(*connection);
    // The loop's thread carries the audio between the server and the queues: it is a sound thread.
    pa_threaded_mainloop_once_unlocked(
        connection->mainloop_, [](pa_threaded_mainloop *, void *) { RealtimeScheduling::request(); }, nullptr);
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
    if (!kept || !kept->isConnected())
        kept = open("voicerec recorder", error);
    return kept;
}

PulseConnection::~PulseConnection()
{
    if (context_) {
        {
            Lock lock(*this);
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
        }
    }
    if (mainloop_)
        pa_threaded_mainloop_stop(mainloop_);
    if (context_)
        pa_context_unref(context_);
    if (mainloop_)
        pa_threaded_mainloop_free(mainloop_);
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
    : mainloop_(connection.mainloop_),
      locked_(mainloop_ && !pa_threaded_mainloop_in_thread(mainloop_))
{
    if (locked_)
        pa_threaded_mainloop_lock(mainloop_);
}

PulseConnection::Lock::~Lock()
{
    if (locked_)
        pa_threaded_mainloop_unlock(mainloop_);
}

void PulseConnection::wait() const
{
    pa_threaded_mainloop_wait(mainloop_);
}

void PulseConnection::signal() const
{
    pa_threaded_mainloop_signal(mainloop_, 0);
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
