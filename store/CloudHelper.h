#pragma once

#include <atomic>
#include <optional>
#include <string>

// The app's view of its cloud container, through the installed CloudProvider: where the
// container's Documents folder is (if there is one), whether a file can be used now, the sweep
// that fetches every file not here yet, and the move of files an older layout left at the
// container's top level. Keeps no state but the count of sweeps running (the container is
// looked up at every call); safe to call from any thread. Without a container every operation
// answers none or does nothing.
class CloudHelper {
public:
    static CloudHelper &sharedInstance();

    // The container's "Documents" folder; none without a container.
    std::optional<std::string> cloudContainer() const;
    // True when the file can be used now: a local file, or a cloud item that is here. A cloud
    // item whose contents are not here yet starts downloading and answers false; a path whose
    // lookup fails (nothing there) answers false and starts nothing.
    bool downloadFileIfNotAvailable(const std::string &path) const;
    // Starts the sweep on a worker thread of its own (joined when the app quits): every file of the container's Documents tree,
    // whatever its name, is given to downloadFileIfNotAvailable.
    void cloudCheck();
    void cloudCheckThread() const;
    // Whether a sweep started by cloudCheck() has not ended yet.
    bool isSweeping() const { return runningSweeps_ > 0; }
    // Sweeps one directory and everything below it.
    void documentCheck(const std::string &directory) const;
    // Moves each file (not folder) at the container's top level into its Documents folder,
    // replacing a file of the same name there in one step, so a failed move never loses the
    // file already there. Errors are logged and the next entry is tried.
    void upgrade() const;

private:
    CloudHelper() = default;
    static void moveReplacing(const std::string &from, const std::string &to);

    std::atomic<int> runningSweeps_{0};
};
