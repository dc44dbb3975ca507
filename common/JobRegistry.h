#pragma once

#include <memory>
#include <mutex>
#include <vector>

class BackgroundJob;

// The jobs started in this process, so that quitting can stop them: cancelAndJoinAll()
// cancels every job still running and waits for every worker thread (the jobs' own and their
// writers' completions) to end. Safe to use from any thread.
class JobRegistry {
public:
    static JobRegistry &shared();

    void add(std::weak_ptr<BackgroundJob> job);
    void cancelAndJoinAll();

private:
    JobRegistry() = default;
    std::vector<std::shared_ptr<BackgroundJob>> running();

    std::mutex mutex_;
    std::vector<std::weak_ptr<BackgroundJob>> jobs_;
};
