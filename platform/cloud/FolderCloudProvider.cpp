/*
 * Treats one chosen folder as the cloud container: membership is decided by comparing normalised
 * path text, and every existing item reports itself fully downloaded.
 */
#include "platform/cloud/FolderCloudProvider.h"

#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/SettingsKeys.h"
#include "platform/core/UserDefaults.h"

#include <filesystem>

FolderCloudProvider::FolderCloudProvider(std::string folder)
    : folder_(std::filesystem::path(std::move(folder)).lexically_normal().string())
{
}

std::optional<bool> FolderCloudProvider::isCloudItem(const std::string &path) const
{
    if (!FileOps::exists(path))
        return std::nullopt;
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    // The appended slash keeps a sibling such as "/data/cloudX" from matching "/data/cloud". Paths
    // are compared as text, not resolved through links.
    return normal == folder_ || normal.starts_with(folder_ + "/");
}

std::optional<CloudProvider::DownloadStatus> FolderCloudProvider::downloadStatus(const std::string &path) const
{
    if (!FileOps::exists(path))
        return std::nullopt;
    return DownloadStatus::Current;
}

bool FolderCloudProvider::startDownloading(const std::string &)
{
    // Nothing is ever fetched, so the request always succeeds.
    return true;
}

void FolderCloudProvider::installConfigured()
{
    const auto folder = UserDefaults::shared().stringForKey(SettingsKeys::CloudContainerFolder);
    // An unset or empty default leaves whichever provider is installed.
    if (!folder || folder->empty())
        return;
    if (!FileOps::isDirectory(*folder)) {
        Log::write("The cloud folder %@ is not a folder; no cloud container", {*folder});
        return;
    }
    setShared(std::make_shared<FolderCloudProvider>(*folder));
}
