/*
 * Runs the life of a background job: a process-wide count of live jobs, a process-wide hold point
 * that every job checks, and each job's own atomic flags. start resets the flags, lists the job in
 * the registry and runs the work on a worker thread that owns a share of the job. finish ends the
 * job only once. runAndWait links this job to another job so that cancels pass down and progress
 * passes up.
 */
#include "common/BackgroundJob.h"

#include "common/JobRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkerThreads.h"

#include <algorithm>

namespace {
// Counts jobs that have been constructed and not yet destroyed; clearTempFiles skips cleanup while
// it is above 0.
std::atomic<int> existing{0};

// The hold (holdAt): its point, below 0 when there is none, and the held jobs' wait for its
// release or their cancel.
constexpr float noHold = -1;
// This is atomic so the progress paths can read it without the lock, but it is written under
// holdMutex so a waiter cannot miss a change.
std::atomic<float> holdPoint{noHold};
std::mutex holdMutex;
std::condition_variable holdChanged;
} // namespace

BackgroundJob::BackgroundJob()
{
    ++existing;
}

BackgroundJob::~BackgroundJob()
{
    --existing;
}

bool BackgroundJob::anyExists()
{
    return existing > 0;
}

void BackgroundJob::holdAt(std::optional<float> point)
{
    {
        std::lock_guard lock(holdMutex);
        holdPoint = point.value_or(noHold);
    }
    holdChanged.notify_all();
}

void BackgroundJob::waitWhileHeld() const
{
    std::unique_lock lock(holdMutex);
    holdChanged.wait(lock, [this] { return holdPoint < 0 || cancelled_; });
}

void BackgroundJob::cancel()
{
    // The store comes before the empty lock, so a held waiter either sees cancelled_ in its
    // predicate or is already asleep when notify_all runs.
    cancelled_ = true;
    {
        // A job held at its start sees the cancel.
        std::lock_guard lock(holdMutex);
    }
    holdChanged.notify_all();
    std::lock_guard lock(mutex_);
    // Taken under mutex_ so this cannot race runAndWait clearing waitingFor_.
    if (waitingFor_)
        waitingFor_->cancel();
}

void BackgroundJob::waitUntilFinished() const
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return finished(); });
}

bool BackgroundJob::waitUntilFinished(std::chrono::microseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, timeout, [this] { return finished(); });
}

void BackgroundJob::start(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        failureReason_.clear();
    }
    started_ = false;
    error_ = false;
    cancelled_ = false;
    progress_ = 0;
    ended_ = false;
    finished_ = false;
    // The registry gets only a weak pointer, while the captured shared pointer keeps the job alive
    // until the work returns. shared_from_this needs the job to be owned by a shared_ptr already.
    JobRegistry::shared().add(weak_from_this());
    WorkerThreads::shared().start([job = shared_from_this(), work = std::move(work)] { work(); });
}

void BackgroundJob::finish(std::function<void()> discard)
{
    // exchange lets only the first call through.
    if (ended_.exchange(true))
        return;
    // A cancel wins over an error, and neither one gets progress 1.0.
    if (cancelled_)
        MainThread::post(std::move(discard));
    else if (!error_)
        setProgress(1.0f);
    {
        std::lock_guard lock(mutex_);
        // The store is made under mutex_ so the predicate in waitUntilFinished cannot miss the
        // notify.
        finished_.store(true, std::memory_order_release);
    }
    done_.notify_all();
}

void BackgroundJob::fail(const std::string &message)
{
    Log::write("%@", {message});
    {
        std::lock_guard lock(mutex_);
        if (failureReason_.empty())
            failureReason_ = message;
    }
    error_ = true;
}

std::string BackgroundJob::failureReason() const
{
    std::lock_guard lock(mutex_);
    return failureReason_;
}

void BackgroundJob::setStarted(bool started)
{
    // The previous value means the hold at point 0 applies only on the change from false to true.
    const bool wasStarted = started_.exchange(started);
    changed();
    if (started && !wasStarted && holdPoint == 0)
        waitWhileHeld();
}

void BackgroundJob::storeProgress(double fraction)
{
    const float before = progress_;
    setProgress(float(std::clamp(fraction, 0.0, 1.0)));
    const float point = holdPoint;
    // With a hold at 0.5, a step from 0.4 to 0.6 waits, but a later step to 0.7 does not, because
    // before is then 0.6. Point 0 is left to setStarted.
    if (point > 0 && before < point && progress_ >= point)
        waitWhileHeld();
}

void BackgroundJob::setProgress(float fraction)
{
    progress_ = fraction;
    changed();
}

void BackgroundJob::changed()
{
    // Called outside the lock: the observer may cancel, which takes it.
    std::function<void(const BackgroundJob &)> observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer)
        observer(*this);
}

void BackgroundJob::runAndWait(const std::shared_ptr<BackgroundJob> &other, const std::function<void()> &begin,
                               std::function<void(const BackgroundJob &)> onChange)
{
    {
        std::lock_guard lock(other->mutex_);
        // The observer is set before begin so the other job's first changes are already reported.
        other->observer_ = std::move(onChange);
    }
    {
        std::lock_guard lock(mutex_);
        waitingFor_ = other;
    }
    begin();
    // A cancel that came before the other job had started was undone by its start.
    if (cancelled_)
        other->cancel();
    other->waitUntilFinished();
    std::lock_guard lock(mutex_);
    // Cleared so a later cancel does not reach the finished job, and this job's share of it is
    // dropped.
    waitingFor_.reset();
}
