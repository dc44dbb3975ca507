#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <thread>

// Detached-style worker threads that the app can still join at shutdown: start() runs fn on a
// new thread; joinAll() waits for every thread started so far, and for those they start.
class WorkerThreads {
public:
    static WorkerThreads &shared();
    void start(std::function<void()> fn);
    void joinAll();
    ~WorkerThreads();

private:
    void reapFinished();

    struct Worker {
        std::thread thread;
        bool done = false;
    };
    std::mutex mutex_;
    std::list<Worker> workers_;
};
