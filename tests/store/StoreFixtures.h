#pragma once

#include "platform/cloud/CloudProvider.h"
#include "platform/core/PropertyList.h"
#include "store/RecordItem.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace test {

// A path inside the app's Documents folder.
std::string documents(const std::string &relative);

// One entry of a fixture tree: a folder when the name ends with "/", else a file of that many
// bytes. Parents are created as needed.
struct Entry {
    std::string path;
    size_t bytes = 0;
};
// Creates the entries in order under base, each with a later creation date than the one
// before (the file system's clock is coarse, so equal dates are waited out).
void makeTree(const std::string &base, const std::vector<Entry> &entries);

std::vector<std::string> names(const RecordItem::List &items);
RecordItem::Ptr childNamed(const RecordItem::Ptr &parent, const std::string &name);

// The marks file as it is on disk; empty when missing or unreadable.
PropertyList::Dictionary marksOnDisk();
std::string key(std::initializer_list<std::string> parts);
// Marks holding true under each of keys.
PropertyList::Dictionary unread(const std::vector<std::string> &keys);

// Counts the times "read.plist" is put in place in the Library directory since construction,
// by this process or any other.
class MarksFileWatch {
public:
    MarksFileWatch();
    ~MarksFileWatch();
    MarksFileWatch(const MarksFileWatch &) = delete;
    MarksFileWatch &operator=(const MarksFileWatch &) = delete;

    int writes() const;

private:
    int fd_;
};

// A cloud store kept in a local folder: files listed in notDownloaded are placeholders whose
// download starts when asked; every other file under the container is a current cloud item.
class FolderCloud : public CloudProvider {
public:
    explicit FolderCloud(std::string container);
    std::optional<std::string> containerPath() const override;
    std::optional<bool> isCloudItem(const std::string &path) const override;
    std::optional<DownloadStatus> downloadStatus(const std::string &path) const override;
    bool startDownloading(const std::string &path) override;

    void addPlaceholder(const std::string &path);
    std::vector<std::string> startedDownloads() const;

private:
    const std::string container_;
    mutable std::mutex mutex_;
    std::set<std::string> notDownloaded_;
    std::vector<std::string> started_;
};

} // namespace test
