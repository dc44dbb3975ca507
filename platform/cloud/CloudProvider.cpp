/*
 * Keeps the process-wide provider behind a mutex, starting with one that has no container, and
 * hands out shared pointers to it.
 */
#include "platform/cloud/CloudProvider.h"

#include "platform/core/FileOps.h"

#include <mutex>

namespace {

// No cloud store on this machine: every existing file is a local one.
class LocalOnlyProvider final : public CloudProvider {
public:
    std::optional<std::string> containerPath() const override { return std::nullopt; }
    std::optional<bool> isCloudItem(const std::string &path) const override
    {
        if (!FileOps::exists(path))
            return std::nullopt;
        return false;
    }
    std::optional<DownloadStatus> downloadStatus(const std::string &) const override { return std::nullopt; }
    bool startDownloading(const std::string &) override { return false; }
};

struct Installed {
    std::mutex mutex;
    std::shared_ptr<CloudProvider> provider = std::make_shared<LocalOnlyProvider>();
};

Installed &installed()
{
    // Created on first use, so the default provider exists before any caller reads it.
    static Installed state;
    return state;
}

} // namespace

std::shared_ptr<CloudProvider> CloudProvider::shared()
{
    Installed &state = installed();
    std::lock_guard lock(state.mutex);
    // A copy of the pointer: a provider replaced later stays alive for callers still holding it.
    return state.provider;
}

void CloudProvider::setShared(std::shared_ptr<CloudProvider> provider)
{
    Installed &state = installed();
    std::lock_guard lock(state.mutex);
    // Installing null restores the local-only provider, so shared() never answers null.
    state.provider = provider ? std::move(provider) : std::make_shared<LocalOnlyProvider>();
}
