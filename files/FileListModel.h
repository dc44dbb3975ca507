#pragma once

#include "platform/core/IndexPath.h"
#include "store/RecordItem.h"

#include <map>
#include <optional>
#include <string>

// The section model of one list level, without widgets: its mode (the top level, one folder or
// a search result), the section nodes (groupList), the collapsed sections, and the rules the
// table draws by. A row's item is always looked up anew as the child, at the row's index, of
// its section's node; nothing caches rows. Main thread, except searchResult(), which a
// worker runs.
class FileListModel {
public:
    enum class Mode { TopLevel, Folder, Search };

    void setParentItem(const RecordItem::Ptr &folder)
    {
        parentItem_ = folder;
        isFolderMode_ = folder != nullptr;
    }
    RecordItem::Ptr parentItem() const { return parentItem_.lock(); }
    void setSearchKey(const std::string &key) { searchKey_ = key; }
    const std::optional<std::string> &searchKey() const { return searchKey_; }
    Mode mode() const;

    // The sections; none before the first load.
    const std::optional<RecordItem::List> &groupList() const { return groupList_; }
    void setGroupList(RecordItem::List sections) { groupList_ = std::move(sections); }

    // What the worker loads for this mode: the store's roots with their counts read (top
    // level), the folder with its children read (folder), or the search result (search; only
    // when there is none yet).
    std::optional<RecordItem::List> load() const;

    int numberOfSections() const;
    // 0 for a collapsed section.
    int numberOfRowsInSection(int section) const;
    RecordItem::Ptr sectionItem(int section) const;
    // The item of a row; none for any index path out of range.
    RecordItem::Ptr itemWithIndexPath(IndexPath indexPath) const;

    // 30 points in folder and search mode; at the top level 30 for a section with children and
    // 0 for an empty one.
    double heightForHeaderInSection(int section) const;
    // Collapse arrows: not in folder mode, the section has children, and at least two loaded
    // sections have children.
    bool showsArrowInSection(int section) const;

    bool isSectionHidden(int section) const;
    // Inverts a section's collapse flag (only when there is more than one section).
    void hiddenSection(int section);
    void expandAll() { sectionHiddenDict_.clear(); }

    // The walks of selectFirst, previous and next: the first, the previous or the next
    // recording row from `from` (or from row 0 of section 0), skipping folder rows and the rows
    // of collapsed sections; none at the ends (no wrapping).
    IndexPath firstRecording() const;
    IndexPath previousRecording(IndexPath from) const;
    IndexPath nextRecording(IndexPath from) const;

    // The search result for key over roots: one copy per root and per folder at any depth, in
    // depth-first pre-order, each holding the tree's own recordings directly inside it whose
    // display name contains key without regard to case. An empty key matches nothing. Reads
    // folders never loaded from disk on the calling thread.
    static RecordItem::List searchResult(const RecordItem::List &roots, const std::string &key);

private:
    bool isRecordingRow(IndexPath indexPath) const;

    std::weak_ptr<RecordItem> parentItem_;
    bool isFolderMode_ = false;
    std::optional<std::string> searchKey_;
    std::optional<RecordItem::List> groupList_;
    std::map<std::string, bool> sectionHiddenDict_;
};
