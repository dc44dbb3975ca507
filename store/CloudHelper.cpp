#include "store/CloudHelper.h"

#include "platform/core/Paths.h"
#include "platform/services/CloudProvider.h"

CloudHelper &CloudHelper::sharedInstance()
{
    static CloudHelper helper;
    return helper;
}

std::optional<std::string> CloudHelper::cloudContainer() const
{
    const auto container = CloudProvider::current()->containerPath();
    if (!container)
        return std::nullopt;
    return Paths::join(*container, "Documents");
}

bool CloudHelper::downloadFileIfNotAvailable(const std::string &path) const
{
    const auto provider = CloudProvider::current();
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
}

void CloudHelper::upgrade()
{
}
