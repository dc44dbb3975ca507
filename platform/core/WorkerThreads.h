#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <thread>

// Detached-style worker threads that the app can still join at shutdown: start() runs fn on a
// new thread; joinAll() waits for every thread started so far, and for those they start.
//
// The threads still running when the application goes are joined then, from its destructor,
// before the end of the process destroys the function-local statics they use: a static first
// used on a worker is destroyed before this object, so a join left to this object's own end
// let a worker run on into a destroyed static (a crash at exit).
class WorkerThreads {
public:
    static WorkerThreads &shared();
    void start(std::function<void()> fn);
    void joinAll();
    ~WorkerThreads();

private:
    void reapFinished();
    static void joinWithTheApplication();

    struct Worker {
        std::thread thread;
        bool done = false;
    };
    std::mutex mutex_;
    std::list<Worker> workers_;
};
