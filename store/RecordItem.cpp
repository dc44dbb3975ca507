/*
 * Implements the recordings tree node. A node reads its directory only when its children, count or
 * size are first asked for, filters and orders the entries, and installs them under the store's
 * write lock after the disk work is done without it. Paths and keys are rebuilt on every call by
 * walking the weak parent links up to a root, so a rename or relink changes every path below it at
 * once. Deletes and moves change the disk first, then fix the tree and the unread marks in memory
 * under one write lock, and write the marks file once at the end of the public operation. A
 * folder's totals sum its loaded children; an unloaded folder uses a count taken once on a private
 * twin node.
 */
#include "store/RecordItem.h"

#include "common/AudioFormats.h"
#include "common/Helper.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "store/CloudHelper.h"
#include "store/RecordManager.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unicode/numfmt.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

namespace {

// A recording extension is one AudioFormats knows; loadChildren passes it lower-cased.
bool isRecordingExtension(const std::string &extension)
{
    return AudioFormats::withExtension(extension) != nullptr;
}

// The count in the current locale's digits, without grouping or fraction.
std::string plainNumber(int64_t value)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    // If no formatter can be made, the plain std::to_string digits are answered instead.
    if (U_FAILURE(status))
        return std::to_string(value);
    // With grouping off, 1234 prints as 1234 with no thousands separator.
    formatter->setGroupingUsed(false);
    formatter->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    formatter->format(int64_t(value), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Keeps a link from making the tree endless: a link among a folder's entries that leads to
// that folder, to one above it in the tree, or to a directory holding one of them would list
// the same folders again below themselves, without end.
class LoopGuard {
public:
    explicit LoopGuard(std::vector<std::string> ancestorPaths) : ancestorPaths_(std::move(ancestorPaths)) {}

    bool leadsBack(const std::string &entryPath) const
    {
        if (!FileOps::isLink(entryPath))
            return false; // a plain directory lies below its folder, never above
        const std::string target = FileOps::resolvedPath(entryPath);
        // An unresolvable link counts as leading back. Example: with ancestor /r/a/b, a link to
        // /r/a matches because "/r/a/b" starts with "/r/a/", while a link to /r/ab does not. "/"
        // is tested alone so that it does not become "//".
        return target.empty() || std::any_of(resolvedAncestors().begin(), resolvedAncestors().end(), [&](const std::string &a) {
                   return a == target || a.starts_with(target == "/" ? target : target + "/");
               });
    }

private:
    // Resolved once, on the first link met.
    const std::vector<std::string> &resolvedAncestors() const
    {
        // The guard lives inside a single loadChildren call, so this lazy fill is never shared
        // between threads.
        if (resolved_.empty())
            for (const std::string &path : ancestorPaths_)
                resolved_.push_back(FileOps::resolvedPath(path));
        return resolved_;
    }

    std::vector<std::string> ancestorPaths_;
    mutable std::vector<std::string> resolved_;
};

// The key of the count's plural form in the strings' language ("FormatRecordsCount.one" for
// "1 Recording") where the strings have that form, else the key itself.
std::string pluralKey(const std::string &key, int64_t count)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale language(LocalizedStrings::language().c_str());
    const std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(language, status));
    if (U_FAILURE(status))
        return key;
    std::string category;
    // Example: in English a count of 1 selects "one" and 0 selects "other", so
    // FormatRecordsCount.one or FormatRecordsCount.other is tried.
    rules->select(double(count)).toUTF8String(category);
    const std::string plural = key + "." + category;
    return LocalizedStrings::has(plural) ? plural : key;
}

} // namespace

// Readers in this file take this lock shared; changes go through RecordManager::writeLock()
// instead.
std::shared_mutex &RecordItem::treeLock()
{
    return RecordManager::shared().lock_;
}

RecordItem::RecordItem(std::string name)
    : innerName_(std::move(name))
{
}

RecordItem::Ptr RecordItem::initWithPath(const std::string &name)
{
    return Ptr(new RecordItem(name));
}

std::string RecordItem::innerName() const
{
    std::shared_lock lock(treeLock());
    return innerName_;
}

std::optional<std::string> RecordItem::innerDisplayName() const
{
    std::shared_lock lock(treeLock());
    return innerDisplayName_;
}

std::optional<RecordItem::List> RecordItem::innerChildren() const
{
    std::shared_lock lock(treeLock());
    return innerChildren_;
}

bool RecordItem::innerFolderChecked() const
{
    std::shared_lock lock(treeLock());
    return innerFolderChecked_;
}

bool RecordItem::innderIsFolder() const
{
    std::shared_lock lock(treeLock());
    return innderIsFolder_;
}

void RecordItem::setCustomDisplayName(const std::string &name)
{
    const auto lock = RecordManager::shared().writeLock();
    innerDisplayName_ = name;
}

RecordItem::Ptr RecordItem::parent() const
{
    std::shared_lock lock(treeLock());
    return parent_.lock();
}

void RecordItem::setParent(const Ptr &parent)
{
    const auto lock = RecordManager::shared().writeLock();
    parent_ = parent;
}

RecordItem::List RecordItem::children() const
{
    loadChildren();
    std::shared_lock lock(treeLock());
    // loadChildren has installed a list by now, and nothing in this file resets it to none, so the
    // dereference holds.
    return *innerChildren_;
}

size_t RecordItem::childCount() const
{
    loadChildren();
    std::shared_lock lock(treeLock());
    return innerChildren_->size();
}

RecordItem::Ptr RecordItem::childAt(size_t index) const
{
    loadChildren();
    std::shared_lock lock(treeLock());
    return index < innerChildren_->size() ? (*innerChildren_)[index] : nullptr;
}

void RecordItem::loadChildren() const
{
    std::string path;
    std::vector<std::string> ancestorPaths; // this node's path and those of the nodes above it
    {
        std::shared_lock lock(treeLock());
        // First check for an existing list under the shared hold; it is repeated under the write
        // lock before installing.
        if (innerChildren_)
            return;
        // The path and the ancestor paths are read in one shared hold, so the guard sees one
        // consistent chain.
        path = fullPathLocked();
        ancestorPaths.push_back(path);
        for (Ptr node = parent_.lock(); node; node = node->parent_.lock())
            ancestorPaths.push_back(node->fullPathLocked());
    }
    const LoopGuard loopGuard(std::move(ancestorPaths));

    // The directory is read outside the lock; the list is installed under it below.
    int error = 0;
    const std::vector<std::string> names = FileOps::listDirectory(path, &error);
    // A listing error is logged and the node still ends up loaded with whatever names were
    // returned, so the directory is not listed again.
    if (error)
        Log::write("Could not list %@: %@", {path, FileOps::errorText(error)});

    struct Listed {
        Ptr node;
        double date;
    };
    std::vector<Listed> files;
    std::vector<Listed> folders;
    const CloudHelper &cloud = CloudHelper::sharedInstance();
    for (const std::string &name : names) {
        // "Inbox" is skipped at every depth, not only at a root.
        if (name == "Inbox")
            continue;
        const std::string entryPath = Paths::join(path, name);
        const auto status = FileOps::status(entryPath);
        // An entry whose status cannot be read counts as a file and then faces the cloud and
        // extension tests.
        const bool folder = status && status->isDirectory;
        if (folder && loopGuard.leadsBack(entryPath))
            continue;
        // Asking for every file, before the extension test, starts the download of each cloud
        // file of this folder that is not here yet.
        if (!folder && !cloud.downloadFileIfNotAvailable(entryPath))
            continue;
        // The extension is lower-cased, so Take.M4A passes like Take.m4a.
        if (!folder && !isRecordingExtension(lowercased(Paths::extension(name))))
            continue;
        Ptr node(new RecordItem(name));
        // The new node is not shared yet, so its fields are set without the lock, and its folder
        // test is answered from this listing.
        node->innerFolderChecked_ = true;
        node->innderIsFolder_ = folder;
        if (status && !folder)
            node->size_ = int64_t(status->size);
        // A missing status gets minus infinity, so that entry sorts after every dated one in its
        // group.
        const double date = status ? status->creationDate : -std::numeric_limits<double>::infinity();
        (folder ? folders : files).push_back({std::move(node), date});
    }
    List loaded;
    loaded.reserve(files.size() + folders.size());
    for (auto *group : {&files, &folders}) {
        // Newest first; the sort is stable, so entries with equal dates keep the listing's order.
        // Files are appended before folders.
        std::stable_sort(group->begin(), group->end(), [](const Listed &a, const Listed &b) { return a.date > b.date; });
        for (Listed &entry : *group)
            loaded.push_back(std::move(entry.node));
    }

    // shared_from_this needs this node to be owned by a shared_ptr, as initWithPath and the loads
    // make it; the cast is needed because the method is const.
    const Ptr self = std::const_pointer_cast<RecordItem>(shared_from_this());
    const auto lock = RecordManager::shared().writeLock();
    if (innerChildren_)
        return; // another thread loaded this node meanwhile
    // Parents are set only on the list that wins, so a discarded list never points at this node.
    for (const Ptr &child : loaded)
        child->parent_ = self;
    innerChildren_ = std::move(loaded);
}

bool RecordItem::childrenIsLoad() const
{
    std::shared_lock lock(treeLock());
    return innerChildren_.has_value();
}

RecordItem::List &RecordItem::customChildren()
{
    const auto lock = RecordManager::shared().writeLock();
    innerChildren_.emplace();
    return *innerChildren_;
}

bool RecordItem::isFolder() const
{
    std::string path;
    {
        std::shared_lock lock(treeLock());
        if (innerFolderChecked_)
            return innderIsFolder_;
        path = fullPathLocked();
    }
    // The disk test runs outside the lock. If another thread recorded an answer meanwhile, that
    // first answer is kept and returned.
    const bool folder = FileOps::isDirectory(path);
    const auto lock = RecordManager::shared().writeLock();
    if (!innerFolderChecked_) {
        innerFolderChecked_ = true;
        innderIsFolder_ = folder;
    }
    return innderIsFolder_;
}

std::string RecordItem::fullPathLocked() const
{
    // Example: root "/data/rec", folder "A" and file "x.m4a" join to /data/rec/A/x.m4a.
    std::string path = innerName_;
    for (Ptr node = parent_.lock(); node; node = node->parent_.lock())
        path = Paths::join(node->innerName_, path);
    return path;
}

std::string RecordItem::fullPath() const
{
    std::shared_lock lock(treeLock());
    return fullPathLocked();
}

std::string RecordItem::keyLocked() const
{
    const auto part = [](const RecordItem &node, bool hasParent) {
        // A root adds its display name, or nothing when it has none, never its absolute path;
        // every node below adds its name. Example: a root shown as Recordings, folder A and file
        // x.m4a give those three joined by the separator.
        return hasParent ? node.innerName_ : node.innerDisplayName_.value_or(std::string());
    };
    Ptr up = parent_.lock();
    std::string key = part(*this, up != nullptr);
    for (; up; up = up->parent_.lock()) {
        // above tells whether up is itself a root, which decides which part up adds.
        const Ptr above = up->parent_.lock();
        key = part(*up, above != nullptr) + RecordManager::componentsSeparator() + key;
    }
    return key;
}

std::string RecordItem::key() const
{
    std::shared_lock lock(treeLock());
    return keyLocked();
}

std::string RecordItem::filename() const
{
    return innerName();
}

std::string RecordItem::format() const
{
    return lowercased(Paths::extension(innerName()));
}

std::string RecordItem::displayFormat() const
{
    return format();
}

std::string RecordItem::displayFilemame() const
{
    std::string name;
    {
        std::shared_lock lock(treeLock());
        if (innerDisplayName_)
            return *innerDisplayName_;
        name = innerName_;
    }
    // isFolder is called after the shared hold ends because it may take the write lock. Example:
    // file Take.m4a shows as Take, while a folder keeps every dot in its name.
    return isFolder() ? name : Paths::deletingExtension(name);
}

std::optional<double> RecordItem::date() const
{
    const auto status = FileOps::status(fullPath());
    if (!status)
        return std::nullopt;
    // Each status read refreshes the kept size. countChange fires only when the size differs,
    // which includes the first read over the initial -1.
    if (!status->isDirectory && size_.exchange(int64_t(status->size)) != int64_t(status->size))
        RecordManager::shared().countChange();
    return status->creationDate;
}

std::string RecordItem::displayDate() const
{
    const auto created = date();
    return created ? Helper::shared().displayDate(*created) : std::string();
}

uint64_t RecordItem::size() const
{
    if (!isFolder()) {
        // -1 means the size has not been read yet.
        if (const int64_t known = size_; known >= 0)
            return uint64_t(known);
        const std::string path = fullPath();
        const auto bytes = FileOps::fileSize(path);
        if (!bytes) {
            // A failed read is logged and answers 0 without keeping it, so the next call tries the
            // disk again.
            Log::write("Could not read the size of %@: %@", {path, FileOps::errorText(errno)});
            return 0;
        }
        size_ = int64_t(*bytes);
        RecordManager::shared().countChange();
        return *bytes;
    }
    const auto children = innerChildren();
    // An unloaded folder answers its one-time count rather than loading itself.
    if (!children)
        return unloadedTotals().bytes;
    uint64_t total = 0;
    for (const Ptr &child : *children)
        total += child->size();
    return total;
}

std::string RecordItem::displaySize() const
{
    return Helper::shared().displaySize(size());
}

int64_t RecordItem::count() const
{
    if (!isFolder())
        return 1;
    const auto children = innerChildren();
    if (!children)
        return unloadedTotals().files;
    int64_t total = 0;
    for (const Ptr &child : *children)
        total += child->count();
    return total;
}

RecordItem::Totals RecordItem::unloadedTotals() const
{
    // A stand-in for this folder, under the same parent but no child of it, lists the folder
    // as loading would (the walk sees the same ancestors, so no link leads it round).
    Ptr standIn;
    {
        std::shared_lock lock(treeLock());
        if (unloadedTotals_)
            return *unloadedTotals_;
        // The twin has this folder's name and parent, so its fullPath equals this folder's. The
        // parent does not list it, and this folder's children stay unset.
        standIn.reset(new RecordItem(innerName_));
        standIn->parent_ = parent_;
        standIn->innerFolderChecked_ = true;
        standIn->innderIsFolder_ = true;
    }
    // A folder whose link leads outside the recordings' roots is never read to count it.
    Totals totals;
    // Outside the roots the totals stay at 0 files and 0 bytes.
    if (RecordManager::isInsideRoots(fullPath())) {
        standIn->loadChildren();
        // The twin and the children it lists are dropped afterwards; only this folder keeps the
        // result.
        totals = {standIn->count(), standIn->size()};
    }
    std::unique_lock lock(treeLock());
    // Kept for every later call, so the folder is counted on disk once.
    unloadedTotals_ = totals;
    return totals;
}

double RecordItem::duration() const
{
    return duration_.load();
}

void RecordItem::setDuration(double seconds)
{
    // -1 marks an unknown duration; countChange fires only when the value actually changes.
    if (duration_.exchange(seconds) != seconds)
        RecordManager::shared().countChange();
}

bool RecordItem::hasDuration() const
{
    return duration() >= 0;
}

std::string RecordItem::displayDuration() const
{
    const double seconds = duration();
    return seconds >= 0 ? Helper::shared().displayTime(seconds) : std::string();
}

std::string RecordItem::displayIntro() const
{
    const std::string &separator = RecordManager::componentsSeparator();
    if (!isFolder()) {
        // The format, then the size, then the duration only when one is known, each joined by the
        // separator.
        std::string line = displayFormat() + separator + displaySize();
        if (hasDuration())
            line += separator + displayDuration();
        return line;
    }
    return folderIntro(count(), size());
}

std::string RecordItem::folderIntro(int64_t files, uint64_t bytes)
{
    const std::string counted = LocalizedStrings::format(pluralKey("FormatRecordsCount", files), {plainNumber(files)});
    // An empty folder shows only the count text, with no size.
    return files == 0 ? counted : counted + RecordManager::componentsSeparator() + Helper::shared().displaySize(bytes);
}

std::string RecordItem::fullDisplayIntro() const
{
    return key() + RecordManager::componentsSeparator() + displayIntro();
}

bool RecordItem::isPlaying() const
{
    return isPlaying_.load();
}

void RecordItem::setIsPlaying(bool playing)
{
    isPlaying_.store(playing);
}

bool RecordItem::isRead() const
{
    return !RecordManager::shared().isUnread(key());
}

void RecordItem::setIsRead(bool read)
{
    RecordManager::shared().markNode(*this, read, true);
}

void RecordItem::setIsReadNotSave(bool read)
{
    RecordManager::shared().markNode(*this, read, false);
}

bool RecordItem::rename(const std::string &newName)
{
    // The NUL test needs the explicit length 2, because the literal alone would stop at its NUL
    // and search only for '/'.
    if (newName.empty() || newName == "." || newName == ".." || newName.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return false;
    const std::string source = fullPath();
    std::string target = Paths::join(Paths::deletingLastComponent(source), newName);
    // Example: Take.M4A renamed to New becomes New.m4a, since format() is lower-cased.
    if (!isFolder())
        target += "." + format();
    // On any failure, including an existing target, the tree keeps the old name.
    if (FileOps::moveNoReplace(source, target) != 0)
        return false;
    const auto lock = RecordManager::shared().writeLock();
    // Only the name changes; the paths and keys below follow because they are rebuilt from names.
    innerName_ = Paths::lastComponent(target);
    return true;
}

void RecordItem::removeChildLocked(const RecordItem *child)
{
    if (!innerChildren_)
        return;
    const auto it = std::find_if(innerChildren_->begin(), innerChildren_->end(),
                                 [child](const Ptr &node) { return node.get() == child; });
    if (it != innerChildren_->end())
        innerChildren_->erase(it);
}

bool RecordItem::deleteChild(const Ptr &child)
{
    // Asked before the delete, because once the path is gone a first disk test would no longer
    // find a directory.
    const bool folder = child->isFolder();
    if (FileOps::removeRecursive(child->fullPath()) != 0)
        return false;
    RecordManager &store = RecordManager::shared();
    store.loadMarks();
    const auto lock = store.writeLock();
    if (folder)
        store.removeFromFolderListsLocked(child.get());
    // The key is still whole because the child stays linked to its parent until deleteChildren
    // removes it.
    store.forgetMarksLocked(child->keyLocked());
    return true;
}

RecordItem::List RecordItem::deleteChildren(const List &children)
{
    List removed;
    for (const Ptr &child : children) {
        if (deleteChild(child))
            removed.push_back(child);
    }
    // Tree removal waits until every disk delete is done, then uses one write lock for all of
    // them; children whose delete failed stay listed.
    if (!removed.empty()) {
        const auto lock = RecordManager::shared().writeLock();
        for (const Ptr &child : removed)
            removeChildLocked(child.get());
    }
    return removed;
}

bool RecordItem::removeFromChildren(const Ptr &child)
{
    {
        std::shared_lock lock(treeLock());
        // Only a child already in the loaded list is deleted; on an unloaded node this answers
        // false without reading the disk.
        if (!innerChildren_ || std::find(innerChildren_->begin(), innerChildren_->end(), child) == innerChildren_->end())
            return false;
    }
    return !removeChildren({child}).empty();
}

bool RecordItem::remove()
{
    const Ptr up = parent();
    // A root has no parent, so it answers false.
    return up && up->removeFromChildren(shared_from_this());
}

RecordItem::List RecordItem::removeChildren(const List &children)
{
    const List removed = deleteChildren(children);
    RecordManager::shared().saveMarks();
    return removed;
}

RecordItem::List RecordItem::removeItems(const List &items)
{
    std::vector<std::pair<Ptr, List>> groups;
    for (const Ptr &item : items) {
        const Ptr parent = item->parent();
        // A root has no parent to delete it from, so it is skipped.
        if (!parent)
            continue;
        // The linear search keeps the groups in the order their parents first appear; parents are
        // compared as pointers.
        const auto group = std::find_if(groups.begin(), groups.end(), [&parent](const auto &g) { return g.first == parent; });
        if (group == groups.end())
            groups.push_back({parent, {item}});
        else
            group->second.push_back(item);
    }
    List removed;
    for (const auto &[parent, children] : groups) {
        const List part = parent->deleteChildren(children);
        removed.insert(removed.end(), part.begin(), part.end());
    }
    RecordManager::shared().saveMarks();
    return removed;
}

std::optional<std::string> RecordItem::moveFileOnDisk(const std::string &destinationPath) const
{
    std::string source;
    std::string name;
    {
        std::shared_lock lock(treeLock());
        source = fullPathLocked();
        name = innerName_;
    }
    int error = 0;
    // moveToFreeName picks a free name in the destination. On failure the error is logged and none
    // is answered.
    auto moved = FileOps::moveToFreeName(source, destinationPath, name, &error);
    if (!moved)
        Log::write("Could not move %@: %@", {source, FileOps::errorText(error)});
    return moved;
}

void RecordItem::relinkLocked(const Ptr &node, const Ptr &destination)
{
    // The node leaves its current parent's list, which may be a folder at any depth below the
    // moved folder.
    if (const Ptr old = node->parent_.lock())
        old->removeChildLocked(node.get());
    if (!destination->innerChildren_)
        destination->innerChildren_.emplace();
    destination->innerChildren_->insert(destination->innerChildren_->begin(), node);
    node->parent_ = destination;
    // The mark uses the key after relinking, so it names the node at its new place.
    RecordManager::shared().setReadLocked(false, node->keyLocked(), false);
}

RecordItem::List RecordItem::moveTo(const Ptr &destination)
{
    return moveItems({shared_from_this()}, destination);
}

RecordItem::List RecordItem::moveItems(const List &items, const Ptr &destination)
{
    // Each file is marked in memory as it lands; one write afterwards carries every mark to
    // the file, so a quit or crash after the move cannot show the moved files as read again.
    List moved;
    // Each item goes through the private worker, so marks stay in memory until the single save
    // below.
    for (const Ptr &item : items) {
        const List part = item->moveTo(destination, false);
        moved.insert(moved.end(), part.begin(), part.end());
    }
    if (!moved.empty())
        RecordManager::shared().saveMarks();
    return moved;
}

RecordItem::List RecordItem::moveTo(const Ptr &destination, bool isRecursive)
{
    // Loaded first, so relinkLocked inserts into the full listing instead of creating a list
    // holding only the moved files.
    destination->loadChildren();
    RecordManager &store = RecordManager::shared();
    store.loadMarks();
    List moved;
    // Recordings never enter or leave a place that a link leads to outside the roots, and a
    // folder's walk follows no link below it (one back up the tree would never end).
    if (!isRecursive && !RecordManager::isInsideRoots(destination->fullPath())) {
        Log::write("Could not move %@: %@ lies outside the recordings", {fullPath(), destination->fullPath()});
        return moved;
    }
    // For a file the roots check is on its folder; for a folder it is on the folder itself.
    const std::string from = isFolder() ? fullPath() : Paths::deletingLastComponent(fullPath());
    if (!RecordManager::isInsideRoots(from)) {
        Log::write("Could not move %@: it lies outside the recordings", {fullPath()});
        return moved;
    }
    if (isFolder()) {
        // The folder itself stays; the files of every depth below it land in destination.
        for (const Ptr &child : children()) {
            // Linked subfolders are skipped, so the walk never follows a link.
            if (child->isFolder() && FileOps::isLink(child->fullPath()))
                continue;
            // Recursive calls move files on disk and rename their nodes but leave them in their
            // old lists.
            const List part = child->moveTo(destination, true);
            moved.insert(moved.end(), part.begin(), part.end());
        }
        // Relinking for the whole walk happens once, at the top call, under one write lock.
        if (!isRecursive && !moved.empty()) {
            const auto lock = store.writeLock();
            for (const Ptr &node : moved)
                relinkLocked(node, destination);
        }
        return moved;
    }
    const auto name = moveFileOnDisk(destination->fullPath());
    // A failed disk move leaves the node where it was, and nothing is answered for it.
    if (!name)
        return moved;
    const Ptr self = shared_from_this();
    const auto lock = store.writeLock();
    // The name may carry the "~N" suffix chosen for a free name.
    innerName_ = *name;
    // A recursive call leaves relinking and marking to the top call.
    if (!isRecursive)
        relinkLocked(self, destination);
    moved.push_back(self);
    return moved;
}
