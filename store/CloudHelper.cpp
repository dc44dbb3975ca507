/*
 * Keeps the cloud container's recordings available on the device. cloudContainer() names the
 * Documents folder inside the provider's container, or none without a container. cloudCheck() runs
 * a sweep on a worker thread that walks that folder recursively and starts the download of each
 * cloud item not yet downloaded, counting sweeps in flight in runningSweeps_. upgrade() moves
 * plain files from the container's top level into Documents, replacing any of the same name.
 */
#include "store/CloudHelper.h"

#include "platform/cloud/CloudProvider.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkerThreads.h"

#include <cerrno>

CloudHelper &CloudHelper::sharedInstance()
{
    static CloudHelper helper;
    return helper;
}

std::optional<std::string> CloudHelper::cloudContainer() const
{
    const auto container = CloudProvider::shared()->containerPath();
    if (!container)
        return std::nullopt;
    return Paths::join(*container, "Documents");
}

// True when the file is readable locally: not a cloud item, or in any download state but not
// downloaded. False when the provider cannot tell, or when a download was just started.
bool CloudHelper::downloadFileIfNotAvailable(const std::string &path) const
{
    // The system is always of version 7 or later here: the download status tells.
    const auto provider = CloudProvider::shared();
    const auto isCloudItem = provider->isCloudItem(path);
    if (!isCloudItem)
        return false;
    if (!*isCloudItem)
        return true;
    const auto status = provider->downloadStatus(path);
    if (status != CloudProvider::DownloadStatus::NotDownloaded)
        return true;
    provider->startDownloading(path);
    return false;
}

void CloudHelper::cloudCheck()
{
    // Counted before the thread exists, so a sweep just asked for is already running.
    ++runningSweeps_;
    WorkerThreads::shared().start([this] {
        cloudCheckThread();
        // Decremented on the worker thread once the sweep has ended.
        --runningSweeps_;
    });
}

void CloudHelper::cloudCheckThread() const
{
    if (const auto documents = cloudContainer())
        documentCheck(*documents);
}

void CloudHelper::documentCheck(const std::string &directory) const
{
    int error = 0;
    const auto entries = FileOps::listDirectory(directory, &error);
    // A listing error is logged, and whatever entries came back are still walked.
    if (error)
        Log::write("%@", {FileOps::errorText(error)});
    for (const std::string &name : entries) {
        const std::string path = Paths::join(directory, name);
        // Entries gone since the listing are skipped.
        if (!FileOps::exists(path))
            continue;
        if (FileOps::isDirectory(path))
            documentCheck(path);
        else
            downloadFileIfNotAvailable(path);
    }
}

void CloudHelper::upgrade() const
{
    const auto container = CloudProvider::shared()->containerPath();
    if (!container)
        return;
    int error = 0;
    const auto entries = FileOps::listDirectory(*container, &error);
    if (error)
        Log::write("%@", {FileOps::errorText(error)});
    const std::string documents = Paths::join(*container, "Documents");
    for (const std::string &name : entries) {
        const std::string path = Paths::join(*container, name);
        // Only files at the top level move; directories, Documents among them, stay.
        if (FileOps::exists(path) && !FileOps::isDirectory(path))
            moveReplacing(path, Paths::join(documents, name));
    }
}

void CloudHelper::moveReplacing(const std::string &from, const std::string &to)
{
    // A nonzero result is an error code, logged; the source is left as replace() left it.
    if (const int error = FileOps::replace(from, to))
        Log::write("%@", {FileOps::errorText(error)});
}
