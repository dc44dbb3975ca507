/*
 * Helpers for the store tests, with a registration that resets the shared store before each test
 * in a one-process run. They cover paths in Documents, fixture trees whose entries have strictly
 * increasing creation dates, lookups by name, and marks keys and dictionaries. An inotify watch
 * counts how often the marks file is written. A cloud provider backed by a local folder lets tests
 * add placeholders and see which downloads were asked for.
 */
#include "tests/store/StoreFixtures.h"

#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "store/RecordManager.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace {

// Tests of the store that share a process start with the store as at a start.
[[maybe_unused]] const bool storeResetRegistered = (test::addResetBeforeEachTest(RecordManager::resetShared), true);

} // namespace

namespace test {

std::string documents(const std::string &relative)
{
    return Paths::join(RecordManager::documentRoot(), relative);
}

void makeTree(const std::string &base, const std::vector<Entry> &entries)
{
    // The creation date of the last entry made. Starting at 0 means the first entry is taken as
    // soon as it has any positive date.
    double previous = 0;
    for (const Entry &entry : entries) {
        // A trailing "/" marks a folder and is stripped before joining, so "A/B/" becomes
        // base/A/B.
        const bool folder = entry.path.ends_with('/');
        const std::string path = Paths::join(base, folder ? entry.path.substr(0, entry.path.size() - 1) : entry.path);
        ASSERT_EQ(FileOps::createDirectories(Paths::deletingLastComponent(path)), 0) << path;
        for (;;) {
            if (folder)
                ASSERT_EQ(FileOps::createDirectories(path), 0) << path;
            else
                writeFile(path, std::string(entry.bytes, 'x'));
            const double created = FileOps::creationDate(path).value_or(0);
            // On a coarse clock, a second entry made in the same tick as the one before gets the
            // same date T. It is removed and made again each millisecond until its date passes T.
            if (created > previous) {
                previous = created;
                break;
            }
            ASSERT_EQ(FileOps::removeRecursive(path), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

std::vector<std::string> names(const RecordItem::List &items)
{
    std::vector<std::string> out;
    for (const auto &item : items)
        out.push_back(item->filename());
    return out;
}

RecordItem::Ptr childNamed(const RecordItem::Ptr &parent, const std::string &name)
{
    // The first child with the name wins, and nullptr comes back when none has it.
    for (const auto &child : parent->children()) {
        if (child->filename() == name)
            return child;
    }
    return nullptr;
}

PropertyList::Dictionary marksOnDisk()
{
    return PropertyList::read(RecordManager::readFilePath()).value_or(PropertyList::Dictionary());
}

std::string key(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const auto &part : parts)
        out += (out.empty() ? "" : RecordManager::componentsSeparator()) + part;
    return out;
}

PropertyList::Dictionary unread(const std::vector<std::string> &keys)
{
    PropertyList::Dictionary marks;
    for (const auto &k : keys)
        marks.emplace(k, true);
    return marks;
}

MarksFileWatch::MarksFileWatch()
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // IN_MOVED_TO catches a file renamed into place and IN_CLOSE_WRITE one written directly. The
    // nonblocking descriptor lets writes() return once the queue is empty.
    inotify_add_watch(fd_, Paths::library().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
}

MarksFileWatch::~MarksFileWatch()
{
    close(fd_);
}

int MarksFileWatch::writes() const
{
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    // Reads continue until read returns no more bytes, which for a nonblocking descriptor means
    // the queue is drained. Events read here are not seen by a later call.
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // Events without a name, such as those about the watched directory itself, are
            // skipped.
            if (event->len && std::string(event->name) == "read.plist")
                ++count;
            // Each event takes its fixed header plus len bytes of name, so the next one starts
            // there.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return count;
}

FolderCloud::FolderCloud(std::string container)
    : container_(std::move(container))
{
}

std::optional<std::string> FolderCloud::containerPath() const
{
    return container_;
}

std::optional<bool> FolderCloud::isCloudItem(const std::string &path) const
{
    if (!FileOps::exists(path))
        return std::nullopt;
    // A missing path answers nullopt. An existing one is a cloud item only when strictly under the
    // container: the container itself, or "container2/x", answers false.
    return path.starts_with(container_ + "/");
}

std::optional<CloudProvider::DownloadStatus> FolderCloud::downloadStatus(const std::string &path) const
{
    std::lock_guard lock(mutex_);
    // Every path that is not a placeholder answers Current, including paths outside the container.
    return notDownloaded_.contains(path) ? DownloadStatus::NotDownloaded : DownloadStatus::Current;
}

bool FolderCloud::startDownloading(const std::string &path)
{
    std::lock_guard lock(mutex_);
    // The request is only recorded, and the placeholder keeps answering NotDownloaded.
    started_.push_back(path);
    return true;
}

void FolderCloud::addPlaceholder(const std::string &path)
{
    // The empty file exists before the path is listed, so isCloudItem finds it.
    writeFile(path, "");
    std::lock_guard lock(mutex_);
    notDownloaded_.insert(path);
}

std::vector<std::string> FolderCloud::startedDownloads() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

} // namespace test
