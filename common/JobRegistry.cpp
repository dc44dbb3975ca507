/*
 * Holds weak references to started jobs; add() prunes entries that have expired, finished or name
 * the same job before appending, and cancelAndJoinAll() takes the unfinished ones, cancels each,
 * then joins every worker thread.
 */
#include "common/JobRegistry.h"

#include "common/BackgroundJob.h"
#include "platform/core/WorkerThreads.h"

JobRegistry &JobRegistry::shared()
{
    static JobRegistry registry;
    return registry;
}

void JobRegistry::add(std::weak_ptr<BackgroundJob> job)
{
    const auto added = job.lock();
    std::lock_guard lock(mutex_);
    std::erase_if(jobs_, [&added](const std::weak_ptr<BackgroundJob> &entry) {
        const auto listed = entry.lock();
        return !listed || listed == added || listed->finished();
    });
    jobs_.push_back(std::move(job));
}

std::vector<std::shared_ptr<BackgroundJob>> JobRegistry::running()
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<BackgroundJob>> out;
    for (const auto &entry : jobs_)
        if (auto job = entry.lock(); job && !job->finished())
            out.push_back(std::move(job));
    // The list is emptied here, so the jobs are cancelled outside the lock and a later call sees
    // only jobs added since.
    jobs_.clear();
    return out;
}

void JobRegistry::cancelAndJoinAll()
{
    for (const auto &job : running())
        job->cancel();
    WorkerThreads::shared().joinAll();
}
