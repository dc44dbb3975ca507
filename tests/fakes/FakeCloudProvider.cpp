/*
 * Answers download states from a per-path script under one mutex and falls back to the folder
 * provider for unscripted paths. startDownloading() logs each path and, when downloads finish at
 * once, scripts that path current right away.
 */
#include "tests/fakes/FakeCloudProvider.h"

std::optional<CloudProvider::DownloadStatus> FakeCloudProvider::downloadStatus(const std::string &path) const
{
    {
        std::lock_guard lock(mutex_);
        // A path scripted with none answers none here and never reaches the fallback; the lock is
        // released before the base lookup runs.
        if (const auto scripted = statuses_.find(path); scripted != statuses_.end())
            return scripted->second;
    }
    return FolderCloudProvider::downloadStatus(path);
}

bool FakeCloudProvider::startDownloading(const std::string &path)
{
    std::lock_guard lock(mutex_);
    started_.push_back(path);
    if (atOnce_)
        statuses_[path] = DownloadStatus::Current;
    // Every request is accepted, whether or not the path exists.
    return true;
}

void FakeCloudProvider::setStatus(const std::string &path, std::optional<DownloadStatus> status)
{
    std::lock_guard lock(mutex_);
    statuses_[path] = status;
}

void FakeCloudProvider::setDownloadsFinishAtOnce(bool atOnce)
{
    std::lock_guard lock(mutex_);
    atOnce_ = atOnce;
}

void FakeCloudProvider::finishDownload(const std::string &path)
{
    // Goes through setStatus for the locking; the started log is left as it is.
    setStatus(path, DownloadStatus::Current);
}

std::vector<std::string> FakeCloudProvider::startedDownloads() const
{
    std::lock_guard lock(mutex_);
    return started_;
}
