// Worker threads still running when the application goes end before the end of the process
// destroys the statics they use. The check is made at the end of this test's process: a static
// that a worker still used as it was destroyed ends the process with a failure status, after
// the test itself has passed.
#include "platform/core/WorkerThreads.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> workerRunning = false;

std::mutex goingMutex;
std::condition_variable goingChanged;
bool applicationGoing = false;

// First used on the worker, after the worker threads' own object was made, so the end of the
// process destroys it before that object.
struct UsedByTheWorker {
    ~UsedByTheWorker()
    {
        if (!workerRunning)
            return;
        std::fputs("A worker thread still ran as the end of the process destroyed a static it uses\n", stderr);
        _exit(EXIT_FAILURE);
    }
};

void useTheStatic()
{
    static UsedByTheWorker used;
}

void markTheApplicationGoing()
{
    std::lock_guard lock(goingMutex);
    applicationGoing = true;
    goingChanged.notify_all();
}

} // namespace

TEST(WorkerThreads, AWorkerStillRunningWhenTheApplicationGoesEndsBeforeTheStaticsItUses)
{
    using namespace std::chrono_literals;
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    workerRunning = true;
    WorkerThreads::shared().start([] {
        useTheStatic();
        {
            std::unique_lock lock(goingMutex);
            goingChanged.wait_for(lock, 60s, [] { return applicationGoing; });
        }
        // Still busy a moment after the application went: a process that did not wait for its
        // workers there destroys its statics meanwhile.
        std::this_thread::sleep_for(500ms);
        workerRunning = false;
    });
    // Registered after the start, so it runs before whatever the start registered.
    qAddPostRoutine(markTheApplicationGoing);
}
