#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Blocking hand-overs of work from other threads to the main thread that the main thread can
// call off. run() waits until fn has run on the main thread; close() (on the main thread, by an
// owner about to stop or join the threads that call run()) ends every wait whose fn has not
// started, and later calls do not wait at all, so neither side waits for the other. Share it
// with shared_ptr: calls posted to the main thread may outlive its owner.
class MainThreadHandover : public std::enable_shared_from_this<MainThreadHandover> {
public:
    // Runs fn on the main thread (at once when called there) and waits for it. False when it
    // did not run (closed first) or threw (the error is logged).
    bool run(const std::function<void()> &fn);
    void close();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
};
