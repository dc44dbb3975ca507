#include "platform/core/MainThreadHandover.h"

#include "platform/core/Log.h"
#include "platform/core/MainThread.h"

namespace {

bool runLogged(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &error) {
        Log::write("Work on the main thread failed: %@", {error.what()});
        return false;
    }
}

} // namespace

bool MainThreadHandover::run(const std::function<void()> &fn)
{
    if (MainThread::isCurrent())
        return !closed_ && runLogged(fn);
    struct Call {
        bool started = false;
        bool done = false;
        bool succeeded = false;
    };
    auto call = std::make_shared<Call>();
    MainThread::post([call, self = shared_from_this(), &fn] {
        {
            std::lock_guard lock(self->mutex_);
            // The waiter gave up (closed): fn is gone with it.
            if (self->closed_)
                return;
            call->started = true;
        }
        const bool succeeded = runLogged(fn);
        {
            std::lock_guard lock(self->mutex_);
            call->done = true;
            call->succeeded = succeeded;
        }
        self->changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    // Once fn has started it is waited for: the main thread is running it, not waiting here.
    changed_.wait(lock, [&] { return call->done || (closed_ && !call->started); });
    return call->succeeded;
}

void MainThreadHandover::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}
