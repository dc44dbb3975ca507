/*
 * Builds the picker's sections from the store's folder lists and maps rows back to folders.
 * Left-out folders are matched by pointer identity, section 0 stands for the local root and any
 * other index for the cloud root.
 */
#include "files/FolderPicker.h"

#include "common/Helper.h"
#include "store/RecordManager.h"

#include <algorithm>

namespace {

bool contains(const RecordItem::List &list, const RecordItem::Ptr &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

RecordItem::Ptr rootOfSection(int section)
{
    RecordManager &store = RecordManager::shared();
    return section == 0 ? store.localRoot() : store.cloudRoot();
}

} // namespace

void FolderPicker::reloadData()
{
    groupList_.clear();
    const auto folderLists = RecordManager::shared().folderList();
    for (size_t index = 0; index < folderLists.size(); ++index) {
        RecordItem::List section;
        for (const auto &entry : folderLists[index])
            if (!contains(notDisplayFolder_, entry))
                section.push_back(entry);
        // When the section's root is itself left out, the first remaining entry goes too.
        if (!section.empty() && contains(notDisplayFolder_, rootOfSection(int(index))))
            section.erase(section.begin());
        groupList_.push_back(std::move(section));
    }
}

const char *FolderPicker::titleKeyForSection(int section)
{
    return section == 0 ? "App" : "iCloud";
}

RecordItem::Ptr FolderPicker::folderAt(int section, int row) const
{
    const RecordItem::Ptr &entry = groupList_.at(section).at(row);
    // A "/" entry stands for its section's root rather than for itself.
    return entry->displayFilemame() == "/" ? rootOfSection(section) : entry;
}

std::string FolderPicker::cleanedName(const std::string &typed)
{
    return Helper::shared().validFileName(typed);
}

RecordItem::Ptr FolderPicker::addFolder(const std::string &name, int section)
{
    // Empty names and "Inbox" are refused before the store is asked. The sections are reloaded
    // only when a folder was actually made.
    if (name.empty() || name == "Inbox")
        return nullptr;
    RecordItem::Ptr folder = RecordManager::shared().addFolderWithName(name, section);
    if (folder)
        reloadData();
    return folder;
}
