#pragma once

#include "platform/cloud/FolderCloudProvider.h"

#include <map>
#include <mutex>
#include <vector>

// A cloud store for tests and demos: a container folder whose items have scripted download
// states. An item without a script is current. A download asked for is logged; it finishes
// when finishDownload() says so, or at once when downloads are set to finish at once.
class FakeCloudProvider final : public FolderCloudProvider {
public:
    using FolderCloudProvider::FolderCloudProvider;

    std::optional<DownloadStatus> downloadStatus(const std::string &path) const override;
    bool startDownloading(const std::string &path) override;

    // The item's state from now on; none makes its status lookup fail.
    void setStatus(const std::string &path, std::optional<DownloadStatus> status);
    void setDownloadsFinishAtOnce(bool atOnce);
    // The item's contents have arrived: it is current.
    void finishDownload(const std::string &path);
    // Every download asked for, in order.
    std::vector<std::string> startedDownloads() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::optional<DownloadStatus>> statuses_;
    std::vector<std::string> started_;
    bool atOnce_ = false;
};
