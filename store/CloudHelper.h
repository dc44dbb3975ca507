#pragma once

#include <optional>
#include <string>

// The app's view of its cloud container, through the installed CloudProvider: where the
// container's Documents folder is (if there is one) and whether a file can be used now.
// Keeps no state; safe to call from any thread.
class CloudHelper {
public:
    static CloudHelper &sharedInstance();

    // The container's "Documents" folder; none without a container.
    std::optional<std::string> cloudContainer() const;
    // YES when the file can be used now. A cloud item whose contents are not here yet starts
    // downloading and answers NO; so does a path whose lookup fails (nothing there).
    bool downloadFileIfNotAvailable(const std::string &path) const;
    // Starts fetching every cloud item of the container that is not here yet. Nothing to do
    // until a provider with a container syncs files.
    void cloudCheck();
    // Moves files an older layout left at the container's top level into its Documents
    // folder. Nothing to do until a provider with a container syncs files.
    void upgrade();

private:
    CloudHelper() = default;
};
