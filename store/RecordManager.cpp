#include "store/RecordManager.h"

#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkerThreads.h"
#include "store/CloudHelper.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace {

std::vector<std::string> split(const std::string &text, const std::string &separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

bool isUnreadValue(const PropertyList::Value &value)
{
    const bool *flag = std::get_if<bool>(&value);
    return flag && *flag;
}

// The store shared() answers, made at first use.
struct SharedStore {
    std::mutex mutex;
    std::unique_ptr<RecordManager> store;
};

SharedStore &sharedStore()
{
    static SharedStore shared;
    return shared;
}

} // namespace

RecordManager &RecordManager::shared()
{
    SharedStore &shared = sharedStore();
    std::lock_guard lock(shared.mutex);
    if (!shared.store)
        shared.store.reset(new RecordManager);
    return *shared.store;
}

void RecordManager::resetShared()
{
    SharedStore &shared = sharedStore();
    std::lock_guard lock(shared.mutex);
    shared.store.reset();
}

RecordManager::RecordManager()
{
    // The folder picker's placeholders: a root's path shown as "/". Nothing is listed yet.
    const auto placeholder = [](const std::string &path) {
        RecordItem::Ptr node = RecordItem::initWithPath(path);
        node->innerDisplayName_ = "/";
        return node;
    };
    innerLocalFolderList_.push_back(placeholder(documentRoot()));
    if (const auto container = CloudHelper::sharedInstance().cloudContainer())
        innerCloudFolderList_.emplace(RecordItem::List {placeholder(*container)});
}

std::string RecordManager::documentRoot()
{
    return Paths::documents();
}

std::string RecordManager::readFilePath()
{
    return Paths::join(Paths::library(), "read.plist");
}

bool RecordManager::isInsideRoots(const std::string &path)
{
    const std::string resolved = FileOps::resolvedPath(path);
    if (resolved.empty())
        return false;
    std::vector<std::string> roots{documentRoot()};
    if (auto container = CloudHelper::sharedInstance().cloudContainer())
        roots.push_back(std::move(*container));
    return std::any_of(roots.begin(), roots.end(), [&](const std::string &root) {
        const std::string resolvedRoot = FileOps::resolvedPath(root);
        return !resolvedRoot.empty() && (resolved == resolvedRoot || resolved.starts_with(resolvedRoot + "/"));
    });
}

const std::string &RecordManager::componentsSeparator()
{
    static const std::string separator = " \xE2\x86\x92 ";
    return separator;
}

RecordItem::Ptr RecordManager::buildRoot(RecordItem::Ptr RecordManager::*root, const std::string &path,
                                         const std::string &displayNameKey, RecordItem::List *folders)
{
    {
        std::shared_lock lock(lock_);
        if (this->*root)
            return this->*root;
    }
    std::lock_guard building(rootsMutex_);
    {
        std::shared_lock lock(lock_);
        if (this->*root)
            return this->*root;
    }
    // Not yet shared with anyone: listed and tested outside the lock.
    RecordItem::Ptr node = RecordItem::initWithPath(path);
    node->setCustomDisplayName(localized(displayNameKey));
    RecordItem::List topFolders;
    for (const RecordItem::Ptr &child : node->children()) {
        if (child->isFolder() && isInsideRoots(child->fullPath()))
            topFolders.push_back(child);
    }
    const auto lock = writeLock();
    this->*root = node;
    if (folders)
        folders->insert(folders->end(), topFolders.begin(), topFolders.end());
    return node;
}

std::unique_lock<std::shared_mutex> RecordManager::writeLock()
{
    std::unique_lock lock(lock_);
    // Counted while held: a reader that sees the new generation reads the tree after the change.
    countChange();
    return lock;
}

RecordItem::Ptr RecordManager::localRoot()
{
    return buildRoot(&RecordManager::innerLocalRoot_, documentRoot(), "App", &innerLocalFolderList_);
}

RecordItem::Ptr RecordManager::cloudRoot()
{
    const auto container = CloudHelper::sharedInstance().cloudContainer();
    if (!container)
        return nullptr;
    return buildRoot(&RecordManager::innerCloudRoot_, *container, "iCloud",
                     innerCloudFolderList_ ? &*innerCloudFolderList_ : nullptr);
}

RecordItem::List RecordManager::recordList()
{
    CloudHelper::sharedInstance().upgrade();
    RecordItem::List roots {localRoot()};
    if (RecordItem::Ptr cloud = cloudRoot())
        roots.push_back(std::move(cloud));
    return roots;
}

std::vector<RecordItem::List> RecordManager::folderList() const
{
    const bool hasContainer = CloudHelper::sharedInstance().cloudContainer().has_value();
    std::shared_lock lock(lock_);
    std::vector<RecordItem::List> sections {innerLocalFolderList_};
    if (hasContainer && innerCloudFolderList_)
        sections.push_back(*innerCloudFolderList_);
    return sections;
}

void RecordManager::loadMarks()
{
    std::call_once(marksLoaded_, [this] {
        auto marks = PropertyList::read(readFilePath());
        if (!marks)
            return; // no file yet, or an unreadable one: empty marks and no sweep
        {
            const auto lock = writeLock();
            innerReadDict_ = std::move(*marks);
        }
        // A registered worker: the app joins it before it exits, so no write is cut short.
        WorkerThreads::shared().start([this] { checkDeletedKeys(); });
    });
}

PropertyList::Dictionary RecordManager::readDict()
{
    loadMarks();
    std::shared_lock lock(lock_);
    return innerReadDict_;
}

bool RecordManager::isUnread(const std::string &key)
{
    loadMarks();
    std::shared_lock lock(lock_);
    const auto it = innerReadDict_.find(key);
    return it != innerReadDict_.end() && isUnreadValue(it->second);
}

void RecordManager::setRead(bool read, const std::string &key, bool needSave)
{
    loadMarks();
    const auto lock = writeLock();
    setReadLocked(read, key, needSave);
}

void RecordManager::markNode(const RecordItem &node, bool read, bool needSave)
{
    loadMarks();
    const auto lock = writeLock();
    setReadLocked(read, node.keyLocked(), needSave);
}

void RecordManager::setReadLocked(bool read, const std::string &key, bool needSave)
{
    const auto it = innerReadDict_.find(key);
    if (read) {
        if (it == innerReadDict_.end())
            return;
        innerReadDict_.erase(it);
    } else {
        if (it != innerReadDict_.end())
            return;
        innerReadDict_.emplace(key, true);
    }
    marksChanged_ = true;
    if (needSave)
        saveMarksLocked();
}

void RecordManager::forgetMarksLocked(const std::string &key)
{
    if (innerReadDict_.erase(key))
        marksChanged_ = true;
    // The keys below key share its prefix and so lie next to each other in the sorted marks.
    const std::string below = key + componentsSeparator();
    const auto first = innerReadDict_.lower_bound(below);
    auto last = first;
    while (last != innerReadDict_.end() && last->first.starts_with(below))
        ++last;
    if (first != last) {
        innerReadDict_.erase(first, last);
        marksChanged_ = true;
    }
}

void RecordManager::saveMarks()
{
    const auto lock = writeLock();
    if (marksChanged_)
        saveMarksLocked();
}

void RecordManager::saveMarksLocked()
{
    // Written beside the old file and renamed over it: a crash or a full disk keeps the old
    // marks. On failure the marks stay in memory for the next write.
    const std::string path = readFilePath();
    if (const int error = PropertyList::write(path, innerReadDict_))
        Log::write("Could not write %@: %@", {path, FileOps::errorText(error)});
    else
        marksChanged_ = false;
}

void RecordManager::checkDeletedKeys()
{
    loadMarks();
    std::vector<std::string> keys;
    {
        std::shared_lock lock(lock_);
        keys.reserve(innerReadDict_.size());
        for (const auto &entry : innerReadDict_)
            keys.push_back(entry.first);
    }
    const std::string cloudName = localized("iCloud");
    const auto container = CloudHelper::sharedInstance().cloudContainer();
    const std::string documents = documentRoot();

    // The paths are tested outside the lock.
    std::vector<std::string> drops;
    for (const std::string &key : keys) {
        const std::vector<std::string> parts = split(key, componentsSeparator());
        std::string path;
        if (parts.front() == cloudName) {
            if (!container)
                continue; // signed out: the recording may still exist in the cloud
            path = *container;
        } else {
            path = documents;
        }
        for (size_t i = 1; i < parts.size(); ++i)
            path += "/" + parts[i];
        if (!FileOps::exists(path))
            drops.push_back(key);
    }
    if (drops.empty())
        return;
    // A delete meanwhile may have dropped them already: written only when one goes here.
    const auto lock = writeLock();
    size_t erased = 0;
    for (const std::string &key : drops)
        erased += innerReadDict_.erase(key);
    if (erased)
        saveMarksLocked();
}

void RecordManager::markOrInsert(const std::string &name, const RecordItem::Ptr &parent, bool insertIfMissing)
{
    parent->loadChildren();
    loadMarks();
    const auto lock = writeLock();
    RecordItem::List &children = *parent->innerChildren_;
    const auto it = std::find_if(children.begin(), children.end(),
                                 [&name](const RecordItem::Ptr &child) { return child->innerName_ == name; });
    RecordItem::Ptr node;
    if (it != children.end()) {
        // Already listed: the folder was read from disk after the file arrived, or the file
        // was replaced. It is marked, and its size and length are read anew.
        node = *it;
        node->size_ = -1;
        node->duration_ = -1;
    } else {
        if (!insertIfMissing)
            return;
        node = RecordItem::initWithPath(name);
        node->parent_ = parent;
        children.insert(children.begin(), node);
    }
    setReadLocked(false, node->keyLocked(), true);
}

void RecordManager::addItemWithPath(const std::string &name)
{
    // Held across the test and the mark, so a root being listed right now is waited for
    // instead of missing the new file.
    std::lock_guard building(rootsMutex_);
    RecordItem::Ptr root;
    {
        std::shared_lock lock(lock_);
        root = innerLocalRoot_;
    }
    if (root)
        markOrInsert(name, root, true);
    else
        setRead(false, localized("App") + componentsSeparator() + name, true);
}

void RecordManager::addItemWithPath(const std::string &name, const RecordItem::Ptr &parent, bool isNew)
{
    markOrInsert(name, parent, isNew);
}

RecordItem::Ptr RecordManager::addFolderWithName(const std::string &name, int parent)
{
    const RecordItem::Ptr root = parent == 0 ? localRoot() : cloudRoot();
    if (!root)
        return nullptr;
    const std::string target = Paths::join(root->fullPath(), name);
    // mkdir fails with EEXIST on anything already there, file or folder.
    if (::mkdir(target.c_str(), 0755) != 0) {
        if (errno != EEXIST)
            Log::write("Could not create folder %@: %@", {target, FileOps::errorText(errno)});
        return nullptr;
    }
    // Settle every child's folder test outside the lock, so the insertion point is known.
    for (const RecordItem::Ptr &child : root->children())
        child->isFolder();

    RecordItem::Ptr node = RecordItem::initWithPath(name);
    const auto lock = writeLock();
    node->parent_ = root;
    node->innerFolderChecked_ = true;
    node->innderIsFolder_ = true;
    RecordItem::List &children = *root->innerChildren_;
    const auto firstFolder = std::find_if(children.begin(), children.end(), [](const RecordItem::Ptr &child) {
        return child->innerFolderChecked_ && child->innderIsFolder_;
    });
    children.insert(firstFolder, node);
    RecordItem::List *folders = parent == 0 ? &innerLocalFolderList_
                                            : (innerCloudFolderList_ ? &*innerCloudFolderList_ : nullptr);
    if (folders)
        folders->insert(folders->begin() + std::min<size_t>(1, folders->size()), node);
    return node;
}

void RecordManager::removeFromFolderListsLocked(const RecordItem *folder)
{
    for (RecordItem::List *list : {&innerLocalFolderList_, innerCloudFolderList_ ? &*innerCloudFolderList_ : nullptr}) {
        if (!list)
            continue;
        const auto it = std::find_if(list->begin(), list->end(),
                                     [folder](const RecordItem::Ptr &node) { return node.get() == folder; });
        if (it != list->end()) {
            list->erase(it);
            return;
        }
    }
}
