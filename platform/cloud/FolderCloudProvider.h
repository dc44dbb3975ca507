#pragma once

#include "platform/cloud/CloudProvider.h"

// A folder the user chose as the cloud container (a folder a sync client keeps, for example).
// Everything in it is a cloud item whose contents are always here: nothing ever needs a
// download. It is installed at start-up when the user default "CloudContainerFolder" names a
// folder (installConfigured()).
class FolderCloudProvider : public CloudProvider {
public:
    explicit FolderCloudProvider(std::string folder);

    std::optional<std::string> containerPath() const override { return folder_; }
    // Yes for an existing path inside the folder, no for one outside; none for a missing path.
    std::optional<bool> isCloudItem(const std::string &path) const override;
    std::optional<DownloadStatus> downloadStatus(const std::string &path) const override;
    bool startDownloading(const std::string &path) override;

    // Installs a provider for the folder of the user default, when it names an existing
    // folder; otherwise leaves the provider without a container.
    static void installConfigured();

private:
    const std::string folder_;
};
