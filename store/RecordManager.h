#pragma once

#include "platform/core/PropertyList.h"
#include "store/RecordItem.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

// The recordings store: the Documents root ("App") and, while a cloud container exists, the
// iCloud root ("iCloud") of the recordings tree, the folder picker's lists, and the unread marks
// kept in "read.plist" of the Library directory (item key → true for every unread recording).
//
// One lock serialises every reader and writer of the tree and of the marks with their file:
// readers take it shared, writers exclusively. Listing directories and moving files happen
// outside it; their results are installed under it. Safe to use from any thread.
class RecordManager {
public:
    static RecordManager &shared();
    // Drops the shared store: the next shared() makes a new one, which lists the roots and reads
    // "read.plist" again under the app home of that moment, as at a start. For tests that run
    // one after another in one process; nobody may hold the old store or run its sweep then.
    static void resetShared();

    static std::string documentRoot();
    static std::string readFilePath();
    // Space, U+2192 (rightwards arrow), space: joins the parts of item keys and detail lines.
    static const std::string &componentsSeparator();

    // Whether path, with its links resolved, is or lies below the Documents root or the cloud
    // container (resolved too). Links may lead anywhere; the store moves recordings only between
    // places that pass this test, so a link to an outside folder never gains or loses a file.
    static bool isInsideRoots(const std::string &path);

    // The Documents root, built and loaded on first use.
    RecordItem::Ptr localRoot();
    // The iCloud root, built and loaded on first use; none while there is no container.
    RecordItem::Ptr cloudRoot();
    // The roots to show: Documents, then iCloud when there is one. Never empty.
    RecordItem::List recordList();
    // The folder picker's sections: each a "/" placeholder for its root, then that root's
    // top-level folders (a link to a folder outside the roots is no destination).
    std::vector<RecordItem::List> folderList() const;

    // A copy of the unread marks, read from "read.plist" on first use. The first read of an
    // existing file starts the pruning sweep on a worker thread.
    PropertyList::Dictionary readDict();
    // Marks key read (removes it) or unread (sets it true); writes the file when needSave is
    // true and something changed.
    void setRead(bool read, const std::string &key, bool needSave);

    // Registers a new recording of the Documents root as unread.
    void addItemWithPath(const std::string &name);
    // Registers an edit result in a folder: marks the child of that name unread, or lists a
    // new node first when isNew is true and no child has that name.
    void addItemWithPath(const std::string &name, const RecordItem::Ptr &parent, bool isNew);
    // Creates a top-level folder in the root of that index (0 Documents, else iCloud); none when
    // the root is missing, the name is taken or the directory cannot be made.
    RecordItem::Ptr addFolderWithName(const std::string &name, int parent);

    // Drops the marks whose recordings no longer exist and writes the file once if any went.
    void checkDeletedKeys();

    // Counts the changes of what the store holds: the tree, the names, the marks, and a file's
    // size or duration as last read. A view built from the store after reading a generation
    // shows the store as it is for as long as the generation stays the same.
    uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

private:
    RecordManager();

    // The tree lock taken to change what the store holds; counts a new generation.
    std::unique_lock<std::shared_mutex> writeLock();
    void countChange() { generation_.fetch_add(1, std::memory_order_acq_rel); }

    void loadMarks();
    bool isUnread(const std::string &key);
    // Changes the mark under node's key, computed under the same lock.
    void markNode(const RecordItem &node, bool read, bool needSave);
    void setReadLocked(bool read, const std::string &key, bool needSave);
    // Drops the mark of key and those of every key below it (a deleted folder's recordings),
    // in memory only.
    void forgetMarksLocked(const std::string &key);
    // Writes the marks file when a mark changed since the last write.
    void saveMarks();
    void saveMarksLocked();
    void removeFromFolderListsLocked(const RecordItem *folder);
    // Builds a root under rootsMutex_ and installs it with its top-level folders.
    RecordItem::Ptr buildRoot(RecordItem::Ptr RecordManager::*root, const std::string &path,
                              const std::string &displayNameKey, RecordItem::List *folders);
    void markOrInsert(const std::string &name, const RecordItem::Ptr &parent, bool insertIfMissing);

    mutable std::shared_mutex lock_;
    std::atomic<uint64_t> generation_ {0};
    // Serialises the first build of each root, whose listing runs outside lock_.
    std::mutex rootsMutex_;
    std::once_flag marksLoaded_;

    PropertyList::Dictionary innerReadDict_;
    // A mark changed in memory that the file does not hold yet.
    bool marksChanged_ = false;
    RecordItem::Ptr innerLocalRoot_;
    RecordItem::Ptr innerCloudRoot_;
    RecordItem::List innerLocalFolderList_;
    std::optional<RecordItem::List> innerCloudFolderList_;

    friend class RecordItem;
};
