#pragma once

#include "store/RecordItem.h"

#include <string>
#include <vector>

// The folder picker's lists and rules, without widgets (FolderViewController shows them): one
// section per root of the store, Documents first, then iCloud while there is a container; each
// its "/" entry for the root followed by the root's top-level folders, less the folders to
// leave out (compared by identity). Choosing "/" chooses the tree's root itself. A new
// top-level folder is made in the root of its section. Main thread.
class FolderPicker {
public:
    void setNotDisplayFolder(RecordItem::List folders) { notDisplayFolder_ = std::move(folders); }
    const RecordItem::List &notDisplayFolder() const { return notDisplayFolder_; }

    // Rebuilds the sections from the store's folder lists.
    void reloadData();
    const std::vector<RecordItem::List> &groupList() const { return groupList_; }
    // "App" for section 0, "iCloud" for any other.
    static const char *titleKeyForSection(int section);
    // The folder a row stands for: the tree's root for a "/" entry, else the entry.
    RecordItem::Ptr folderAt(int section, int row) const;

    // Whether a typed name can be a new folder at all: cleaned, not empty. "Inbox" is taken
    // like an existing name (entries of that name are never listed, so the folder and what
    // moved into it would vanish from the list), as is anything the store refuses.
    static std::string cleanedName(const std::string &typed);
    // Makes the folder in the section's root and reloads; none when refused.
    RecordItem::Ptr addFolder(const std::string &cleanedName, int section);

private:
    RecordItem::List notDisplayFolder_;
    std::vector<RecordItem::List> groupList_;
};
