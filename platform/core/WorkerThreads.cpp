#include "platform/core/WorkerThreads.h"

#include <QCoreApplication>

WorkerThreads &WorkerThreads::shared()
{
    static WorkerThreads threads;
    return threads;
}

void WorkerThreads::start(std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    reapFinished();
    joinWithTheApplication();
    Worker &worker = workers_.emplace_back();
    worker.thread = std::thread([this, &worker, fn = std::move(fn)] {
        fn();
        std::lock_guard done(mutex_);
        worker.done = true;
    });
}

// Registered anew for each thread: the application's routines run newest first, so the join
// comes before the release of whatever was installed with an earlier routine.
void WorkerThreads::joinWithTheApplication()
{
    constexpr QtCleanUpFunction joinShared = [] { shared().joinAll(); };
    qRemovePostRoutine(joinShared);
    qAddPostRoutine(joinShared);
}

void WorkerThreads::reapFinished()
{
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void WorkerThreads::joinAll()
{
    // A thread being joined may start another one (a job's writer its completion): go on
    // until none is left.
    for (;;) {
        std::list<Worker> running;
        {
            std::lock_guard lock(mutex_);
            reapFinished();
            running.splice(running.end(), workers_);
        }
        if (running.empty())
            return;
        for (auto &worker : running)
            worker.thread.join();
    }
}

WorkerThreads::~WorkerThreads()
{
    joinAll();
}
