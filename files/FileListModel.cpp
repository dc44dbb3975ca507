/*
 * Supplies the file list's sections and rows from the record store in three modes: the top-level
 * roots, one opened folder, or search results. load() builds and returns a section list without
 * storing it, while the counting methods read groupList_ and report no sections while it is empty.
 * A search turns each folder into a section of its own that holds only the matching recordings.
 * Moving between recordings walks sections and rows in order, skipping folder rows and hidden
 * sections.
 */
#include "files/FileListModel.h"

#include "platform/core/LocalizedStrings.h"
#include "store/RecordManager.h"

#include <QString>

namespace {

constexpr double headerHeight = 30;

// Hidden state is keyed by the section's number, so it stays with the position, not with the
// record shown there.
std::string sectionKey(int section)
{
    return std::to_string(section);
}

bool matches(const std::string &name, const QString &key)
{
    // QString::contains answers true for an empty key: an empty text matches nothing.
    return !key.isEmpty() && QString::fromStdString(name).contains(key, Qt::CaseInsensitive);
}

void reSearchLoad(const RecordItem::Ptr &node, const RecordItem::Ptr &resultParent, const QString &key,
              RecordItem::List &result)
{
    // Each folder becomes a new item made from its filename, so the matches are gathered without
    // touching the store's folder.
    RecordItem::Ptr copy = RecordItem::initWithPath(node->filename());
    const std::string display = node->displayFilemame();
    // Only these two localized display names are carried over to the copy.
    if (display == localized("iCloud") || display == localized("App"))
        copy->setCustomDisplayName(display);
    copy->setParent(resultParent);
    result.push_back(copy);
    RecordItem::List folders;
    // found refers to the copy's own custom children, so matches are added to it directly; the
    // matching records themselves are not copied.
    RecordItem::List &found = copy->customChildren();
    for (const RecordItem::Ptr &child : node->children()) {
        // Folders are not matched by name; each becomes a section of its own, and only recordings
        // are tested against the key.
        if (child->isFolder())
            folders.push_back(child);
        else if (matches(child->displayFilemame(), key))
            found.push_back(child);
    }
    // Sections come out depth first: a root R holding folder A (which holds B) and then folder C
    // gives the sections R, A, B, C.
    for (const RecordItem::Ptr &folder : folders)
        reSearchLoad(folder, copy, key, result);
}

} // namespace

FileListModel::Mode FileListModel::mode() const
{
    if (searchKey_)
        return Mode::Search;
    return isFolderMode_ ? Mode::Folder : Mode::TopLevel;
}

std::optional<RecordItem::List> FileListModel::load() const
{
    switch (mode()) {
    case Mode::Search:
        // In search mode a group list already held is returned as it is; otherwise the search runs
        // over the store's roots.
        if (groupList_)
            return groupList_;
        return searchResult(RecordManager::shared().recordList(), *searchKey_);
    case Mode::Folder:
        // The folder's children are loaded here and the folder is the only section; with no parent
        // item there are no sections.
        if (RecordItem::Ptr folder = parentItem()) {
            folder->loadChildren();
            return RecordItem::List{folder};
        }
        return RecordItem::List{};
    case Mode::TopLevel:
        break;
    }
    RecordItem::List roots = RecordManager::shared().recordList();
    // The headers' counts are read while drawing: the folders never opened are counted here,
    // off the main thread.
    for (const RecordItem::Ptr &root : roots) {
        root->count();
        root->size();
    }
    return roots;
}

RecordItem::List FileListModel::searchResult(const RecordItem::List &roots, const std::string &key)
{
    RecordItem::List result;
    const QString text = QString::fromStdString(key);
    for (const RecordItem::Ptr &root : roots)
        reSearchLoad(root, nullptr, text, result);
    return result;
}

int FileListModel::numberOfSections() const
{
    return groupList_ ? int(groupList_->size()) : 0;
}

RecordItem::Ptr FileListModel::sectionItem(int section) const
{
    // Out-of-range sections, and any section while the group list is empty, give null.
    if (section < 0 || section >= numberOfSections())
        return nullptr;
    return (*groupList_)[size_t(section)];
}

int FileListModel::numberOfRowsInSection(int section) const
{
    const RecordItem::Ptr node = sectionItem(section);
    // A hidden or missing section has no rows.
    if (!node || isSectionHidden(section))
        return 0;
    return int(node->childCount());
}

RecordItem::Ptr FileListModel::itemWithIndexPath(IndexPath indexPath) const
{
    // Invalid paths and rows past the section's end give null.
    if (!indexPath.isValid() || indexPath.row >= numberOfRowsInSection(indexPath.section))
        return nullptr;
    return sectionItem(indexPath.section)->childAt(size_t(indexPath.row));
}

double FileListModel::heightForHeaderInSection(int section) const
{
    // Only the top level drops headers: an empty root gets height 0, while folder and search
    // sections always keep the full header.
    if (mode() != Mode::TopLevel)
        return headerHeight;
    const RecordItem::Ptr node = sectionItem(section);
    return node && node->childCount() > 0 ? headerHeight : 0;
}

bool FileListModel::showsArrowInSection(int section) const
{
    const RecordItem::Ptr node = sectionItem(section);
    // There is never an arrow in folder mode or on an empty section.
    if (mode() == Mode::Folder || !node || node->childCount() == 0)
        return false;
    int nonEmpty = 0;
    for (const RecordItem::Ptr &each : *groupList_)
        nonEmpty += each->childrenIsLoad() && each->childCount() > 0;
    return nonEmpty >= 2;
}

bool FileListModel::isSectionHidden(int section) const
{
    const auto it = sectionHiddenDict_.find(sectionKey(section));
    return it != sectionHiddenDict_.end() && it->second;
}

void FileListModel::hiddenSection(int section)
{
    // With only one section nothing is toggled, so a lone section can't be hidden.
    if (numberOfSections() > 1)
        sectionHiddenDict_[sectionKey(section)] = !isSectionHidden(section);
}

bool FileListModel::isRecordingRow(IndexPath indexPath) const
{
    const RecordItem::Ptr item = itemWithIndexPath(indexPath);
    return item && !item->isFolder();
}

IndexPath FileListModel::firstRecording() const
{
    for (int section = 0; section < numberOfSections(); ++section)
        for (int row = 0; row < numberOfRowsInSection(section); ++row)
            if (isRecordingRow({section, row}))
                return {section, row};
    return {};
}

IndexPath FileListModel::previousRecording(IndexPath from) const
{
    // An invalid start counts as the first row.
    if (!from.isValid())
        from = {0, 0};
    for (int section = from.section; section >= 0; --section) {
        // The search starts one row above from in its own section, then goes through earlier
        // sections from their last row: from (1, 0) it finds nothing in section 1 and then checks
        // section 0 from its last row down.
        const int start = section == from.section ? from.row - 1 : numberOfRowsInSection(section) - 1;
        for (int row = start; row >= 0; --row)
            if (isRecordingRow({section, row}))
                return {section, row};
    }
    return {};
}

IndexPath FileListModel::nextRecording(IndexPath from) const
{
    if (!from.isValid())
        from = {0, 0};
    for (int section = from.section; section < numberOfSections(); ++section) {
        // The search starts one row below from in its own section, then goes through later
        // sections from their first row.
        const int start = section == from.section ? from.row + 1 : 0;
        for (int row = start; row < numberOfRowsInSection(section); ++row)
            if (isRecordingRow({section, row}))
                return {section, row};
    }
    return {};
}
