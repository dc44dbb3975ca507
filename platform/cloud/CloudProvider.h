#pragma once

#include <memory>
#include <optional>
#include <string>

// A cloud document store that keeps the app's files in a local container folder and fetches
// the contents of a file on demand. One provider is chosen at start-up; without one there is no
// container and every existing file counts as local. Implementations answer from any thread,
// several at a time, and keep no per-call state.
class CloudProvider {
public:
    enum class DownloadStatus {
        NotDownloaded, // only a placeholder is on this machine
        Downloaded,    // a copy is here, perhaps not the newest
        Current,       // the newest copy is here
    };

    virtual ~CloudProvider() = default;

    // The app's container folder (its "Documents" folder holds the recordings); none while
    // the user has no container, for example when signed out.
    virtual std::optional<std::string> containerPath() const = 0;
    // Whether the file or folder at path belongs to the cloud store; none when the lookup
    // fails, for example because nothing exists at path.
    virtual std::optional<bool> isCloudItem(const std::string &path) const = 0;
    // The download state of a cloud item; none when the lookup fails.
    virtual std::optional<DownloadStatus> downloadStatus(const std::string &path) const = 0;
    // Asks for the item's contents to be fetched in the background; false when the request
    // could not be made.
    virtual bool startDownloading(const std::string &path) = 0;

    // The provider in use: the one installed last, else one without a container. Held as a
    // shared pointer: the cloud sweep keeps using the provider it started with on its own thread.
    static std::shared_ptr<CloudProvider> shared();
    static void setShared(std::shared_ptr<CloudProvider> provider);
};
