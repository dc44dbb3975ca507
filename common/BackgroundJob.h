#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The life of one background job (an edit, a conversion, a movie export) that a screen polls:
// started(), progress() and, last, finished(); then cancelled() before error(), and for a job
// that failed, failureReason().
//
// start() resets the flags before the job's thread exists (so a cancel sent right after it is
// kept) and runs the work on a worker thread the app owns and joins (WorkerThreads); the thread
// holds a share of the job, so the caller may drop the job at any time. The job is listed in
// the JobRegistry, which cancels it when the app quits. Every way out ends in finish(), which
// stores finished() last (release); finished() reads first (acquire).
//
// A job that needs another job's result runs it with runAndWait(): the wait sleeps on a
// condition variable, a cancel of this job reaches the other one, and the other one's
// progress reaches this one through the observer given.
class BackgroundJob : public std::enable_shared_from_this<BackgroundJob> {
public:
    virtual ~BackgroundJob();
    BackgroundJob(const BackgroundJob &) = delete;
    BackgroundJob &operator=(const BackgroundJob &) = delete;

    // Asks the job to stop at its next check; also stops the job it is waiting for.
    void cancel();

    bool started() const { return started_; }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    bool error() const { return error_; }
    bool cancelled() const { return cancelled_; }
    float progress() const { return progress_; }
    // Why the job failed, as its fail() said; empty unless error(). Any thread.
    std::string failureReason() const;

    // Blocks until finished() (for a job waiting on another one, and for tests).
    void waitUntilFinished() const;
    // Blocks until finished() or until the timeout has passed; answers finished().
    bool waitUntilFinished(std::chrono::microseconds timeout) const;

    // Whether any job exists in the process. A job's files in the temporary directory are in
    // use from its start until its owner has taken the result and let the job go.
    static bool anyExists();

    // While a hold point is set, a job that reaches it waits there on its own thread until the hold
    // is released (holdAt(std::nullopt)) or the job is cancelled: point 0 is where the job reports
    // its start (setStarted(true), the first time after each start()), a point above 0 where its
    // progress first reaches it. For tests that need a job still running at a known point,
    // whatever the machine's speed. Any thread.
    static void holdAt(std::optional<float> point);

protected:
    BackgroundJob();

    // Resets the flags and runs work on the job's own thread; returns at once.
    void start(std::function<void()> work);
    // The one way out: progress 1.0 unless the job failed or was cancelled; after a cancel,
    // discard runs on the main thread (queued before finished is set); then finished, last.
    // Only the first call counts.
    void finish(std::function<void()> discard);
    // Logs the message ("%@"), keeps it as failureReason() and sets error(). The first
    // failure counts: a later one, a consequence of it, is logged only.
    void fail(const std::string &message);
    void setStarted(bool started);
    void setCancelled() { cancelled_ = true; }
    // Stores the progress, kept within 0…1, and tells the observer.
    void storeProgress(double fraction);
    // Starts other (with begin, which calls other's own start()) and sleeps until it has
    // finished. While it runs, a cancel of this job cancels it, and onChange is called on its
    // thread with it after each change of its started() or progress().
    void runAndWait(const std::shared_ptr<BackgroundJob> &other, const std::function<void()> &begin,
                    std::function<void(const BackgroundJob &)> onChange);

    template <class Job>
    std::shared_ptr<Job> sharedAs()
    {
        return std::static_pointer_cast<Job>(shared_from_this());
    }

private:
    void changed();
    void waitWhileHeld() const;
    void setProgress(float fraction);

    std::atomic<bool> started_ = false;
    std::atomic<bool> finished_ = false;
    std::atomic<bool> ended_ = false;
    std::atomic<bool> error_ = false;
    std::atomic<bool> cancelled_ = false;
    std::atomic<float> progress_ = 0;

    // Guards the job waited for, the observer, the failure reason and the end of the job (for
    // the waiters).
    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    std::shared_ptr<BackgroundJob> waitingFor_;
    std::function<void(const BackgroundJob &)> observer_;
    std::string failureReason_;
};
