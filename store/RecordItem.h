#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

// One node of the recordings tree: a root directory (named by its absolute path), a folder or
// a recording file (named by its single path component). A node owns its children, loaded once
// from disk on first use, and holds its parent weakly. It answers the texts the list shows and
// carries out rename, delete and move on disk and in the tree together.
//
// Every node of the tree is guarded by the store's tree lock (RecordManager): readers take it
// shared, changes take it exclusively, and disk work runs outside it. Every operation here is
// safe to call from any thread.
class RecordItem : public std::enable_shared_from_this<RecordItem> {
public:
    using Ptr = std::shared_ptr<RecordItem>;
    using List = std::vector<Ptr>;

    // A new unloaded node named name, with no parent and an unknown duration.
    static Ptr initWithPath(const std::string &name);

    RecordItem(const RecordItem &) = delete;
    RecordItem &operator=(const RecordItem &) = delete;

    // Stored fields.
    std::string innerName() const;
    std::optional<std::string> innerDisplayName() const;
    // The loaded children, none before loading; never loads.
    std::optional<List> innerChildren() const;
    bool innerFolderChecked() const;
    bool innderIsFolder() const;

    void setCustomDisplayName(const std::string &name);
    Ptr parent() const;
    void setParent(const Ptr &parent);

    // The children, loaded from disk on first use: recordings newest first, then folders
    // newest first. "Inbox" is never listed; files are listed only with a recording extension;
    // a link to this folder, to one above it or to a directory holding one is not listed.
    List children() const;
    // The number of children and the child at index (none when out of range), loaded like
    // children() but without copying the list: for the list's rows, read on every draw.
    size_t childCount() const;
    Ptr childAt(size_t index) const;
    void loadChildren() const;
    bool childrenIsLoad() const;
    // Replaces the children with a new empty list that the caller fills, for nodes the caller
    // has not yet shared with other threads (search sections). The node counts as loaded.
    List &customChildren();

    // Whether the node's path is a directory; tested once.
    bool isFolder() const;
    std::string fullPath() const;
    // The root's display name and the names down to this node, joined by the separator.
    std::string key() const;
    std::string filename() const;
    // The lower-cased extension.
    std::string format() const;
    std::string displayFormat() const;
    // The custom display name, else the name (without its extension for a file).
    std::string displayFilemame() const;

    // Creation date in seconds since the epoch; none when it cannot be read.
    std::optional<double> date() const;
    std::string displayDate() const;
    // A file's size; a folder's is the sum over its children. A file's size is read from
    // disk once and kept: every later read of the file's status by the store (loading its
    // folder, its date) refreshes it, so a file changed on disk shows its new size then.
    uint64_t size() const;
    std::string displaySize() const;
    // The recordings below this node; a file counts 1.
    int64_t count() const;
    // (For a folder never loaded, count() and size() are what its loading would list, counted
    // once on disk without loading it, so the counts above it are whole while the list still
    // shows it as never opened. Whatever the app changes in a folder loads it first.)

    double duration() const;
    void setDuration(double seconds);
    bool hasDuration() const;
    std::string displayDuration() const;

    // The detail line: format, size and duration of a file; count and size of a folder.
    std::string displayIntro() const;
    // A folder's detail line for the given count of files and bytes.
    static std::string folderIntro(int64_t files, uint64_t bytes);
    // The key, the separator and the detail line.
    std::string fullDisplayIntro() const;

    bool isPlaying() const;
    void setIsPlaying(bool playing);

    // False while the store marks this node's key unread.
    bool isRead() const;
    // Changes the mark and writes the marks file.
    void setIsRead(bool read);
    // Changes the mark in memory only.
    void setIsReadNotSave(bool read);

    // Renames on disk and in the tree; a file keeps its extension, lower-cased. Never replaces
    // an existing file; an empty name, ".", ".." or a name holding "/" or NUL answers false. A refusal
    // is the caller's to tell the user (the name is theirs); nothing is logged.
    bool rename(const std::string &newName);
    // Deletes a loaded child with everything below it; answers false when it is not a loaded child.
    // A delete drops the unread marks of the deleted recordings, those below a folder at every
    // depth, and writes the marks file once, after the whole delete, when any mark went.
    bool removeFromChildren(const Ptr &child);
    // Asks the parent to delete this node; a root answers false.
    bool remove();
    // Deletes several children; answers those deleted.
    List removeChildren(const List &children);
    // Deletes each of items from its own parent, grouped by parent in the order of the items;
    // roots are skipped. Answers those deleted, by group.
    static List removeItems(const List &items);
    // Moves this file, or every file below this folder, into destination (files go to its top,
    // marked unread); a name already taken there gets "~1", "~2", ... before its extension.
    // The marks file is written once, after the last file, when anything moved. Answers the
    // moved file nodes; folders stay where they are. Nothing moves into or out of a place that a
    // link leads to outside the recordings roots, and the walk below a folder follows no link.
    List moveTo(const Ptr &destination);
    // Moves each of items like moveTo, in order, and writes the marks file once after all of
    // them. Answers the moved file nodes.
    static List moveItems(const List &items, const Ptr &destination);

private:
    explicit RecordItem(std::string name);

    // The worker of the moves: marks in memory only. Called recursively, the moved nodes are
    // renamed but not relinked or marked; the caller relinks them.
    List moveTo(const Ptr &destination, bool isRecursive);

    // The store's lock over the whole tree and the unread marks.
    static std::shared_mutex &treeLock();

    std::string fullPathLocked() const;
    std::string keyLocked() const;
    void removeChildLocked(const RecordItem *child);
    // Relinks a moved node at the top of destination and marks it unread in memory.
    static void relinkLocked(const Ptr &node, const Ptr &destination);
    // Moves this file into the folder at destinationPath; answers the name it got there.
    std::optional<std::string> moveFileOnDisk(const std::string &destinationPath) const;
    // Deletes child on disk; on success removes it from the store's folder lists and drops
    // its marks in memory.
    static bool deleteChild(const Ptr &child);
    // Deletes each child and takes those deleted out of the children in one step; marks in
    // memory only. Answers those deleted.
    List deleteChildren(const List &children);

    struct Totals {
        int64_t files = 0;
        uint64_t bytes = 0;
    };
    // The files and bytes below this folder while it is not loaded; counted once.
    Totals unloadedTotals() const;

    std::string innerName_;
    std::optional<std::string> innerDisplayName_;
    std::weak_ptr<RecordItem> parent_;
    mutable std::optional<List> innerChildren_;
    mutable bool innerFolderChecked_ = false;
    mutable bool innderIsFolder_ = false;
    mutable std::optional<Totals> unloadedTotals_;
    std::atomic<double> duration_ {-1};
    mutable std::atomic<int64_t> size_ {-1}; // a file's size as last read; -1 before
    std::atomic<bool> isPlaying_ {false};

    friend class RecordManager;
};
