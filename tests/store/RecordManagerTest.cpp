#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkerThreads.h"
#include "store/RecordManager.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

using test::childNamed;
using test::documents;
using test::key;
using test::makeTree;
using test::MarksFileWatch;
using test::marksOnDisk;
using test::names;
using test::unread;

namespace {

const std::string App = "On My Device";

// Writes the marks file as a binary property list, the other form a marks file may have.
void writeBinaryMarks(const std::vector<std::string> &keys)
{
    plist_t dict = plist_new_dict();
    for (const auto &k : keys)
        plist_dict_set_item(dict, k.c_str(), plist_new_bool(1));
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &bytes, &length);
    test::writeFile(RecordManager::readFilePath(), std::string(bytes, length));
    free(bytes);
    plist_free(dict);
}
} // namespace

TEST(RecordManager, FirstRecordingWritesTheMarksFileWithOneKey)
{
    RecordManager &store = RecordManager::shared();
    makeTree(documents(""), {{"Old.m4a", 1}, {"New.m4a", 1}});
    ASSERT_FALSE(FileOps::exists(RecordManager::readFilePath()));

    // Before the list has loaded, only the mark is stored.
    store.addItemWithPath("New.m4a");
    EXPECT_EQ(marksOnDisk(), unread({key({App, "New.m4a"})}));
    EXPECT_TRUE(FileOps::readFile(RecordManager::readFilePath()).value_or("").starts_with("<?xml"));

    const RecordItem::Ptr root = store.localRoot();
    EXPECT_FALSE(childNamed(root, "New.m4a")->isRead());
    EXPECT_TRUE(childNamed(root, "Old.m4a")->isRead());

    // Once listed, a new recording goes first; a name already listed is marked, not listed twice.
    makeTree(documents(""), {{"Newest.m4a", 1}});
    store.addItemWithPath("Newest.m4a");
    childNamed(root, "Old.m4a")->setIsRead(false);
    store.addItemWithPath("Old.m4a");
    EXPECT_EQ(names(root->children()), (std::vector<std::string> {"Newest.m4a", "New.m4a", "Old.m4a"}));
    EXPECT_EQ(marksOnDisk(), unread({key({App, "New.m4a"}), key({App, "Newest.m4a"}), key({App, "Old.m4a"})}));
}

TEST(RecordManager, EditResultsInAFolder)
{
    makeTree(documents(""), {{"Work/"}, {"Work/a.mp3", 1}, {"Work/a.m4a", 1}});
    RecordManager &store = RecordManager::shared();
    const RecordItem::Ptr work = childNamed(store.localRoot(), "Work");
    ASSERT_FALSE(work->childrenIsLoad());

    // The folder loads from disk with the result already in it: listed once, marked unread.
    store.addItemWithPath("a.m4a", work, true);
    EXPECT_EQ(names(work->children()), (std::vector<std::string> {"a.m4a", "a.mp3"}));
    EXPECT_FALSE(childNamed(work, "a.m4a")->isRead());

    store.addItemWithPath("missing.mp3", work, false);
    EXPECT_EQ(work->children().size(), 2u);
    store.addItemWithPath("a.mp3", work, false);
    EXPECT_FALSE(childNamed(work, "a.mp3")->isRead());

    makeTree(documents(""), {{"Work/b.wav", 1}});
    store.addItemWithPath("b.wav", work, true);
    EXPECT_EQ(work->children().front()->filename(), "b.wav");
    EXPECT_EQ(marksOnDisk(), unread({key({App, "Work", "a.m4a"}), key({App, "Work", "a.mp3"}), key({App, "Work", "b.wav"})}));
}

TEST(RecordManager, RootsAndFolderLists)
{
    makeTree(documents(""), {{"one.mp3", 1}, {"Older/"}, {"Newer/"}});
    RecordManager &store = RecordManager::shared();

    const RecordItem::List roots = store.recordList();
    ASSERT_EQ(roots.size(), 1u);
    const RecordItem::Ptr root = roots.front();
    EXPECT_EQ(root, store.localRoot());
    EXPECT_EQ(root->displayFilemame(), App);
    EXPECT_EQ(root->fullPath(), RecordManager::documentRoot());
    EXPECT_EQ(store.cloudRoot(), nullptr);

    std::vector<RecordItem::List> sections = store.folderList();
    ASSERT_EQ(sections.size(), 1u);
    const RecordItem::Ptr placeholder = sections[0][0];
    EXPECT_EQ(placeholder->displayFilemame(), "/");
    EXPECT_EQ(placeholder->fullPath(), RecordManager::documentRoot());
    EXPECT_EQ(sections[0], (RecordItem::List {placeholder, childNamed(root, "Newer"), childNamed(root, "Older")}));

    // A new folder goes before the first folder and right after "/".
    const RecordItem::Ptr fresh = store.addFolderWithName("Fresh", 0);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(FileOps::isDirectory(documents("Fresh")));
    EXPECT_EQ(fresh->parent(), root);
    EXPECT_EQ(names(root->children()), (std::vector<std::string> {"one.mp3", "Fresh", "Newer", "Older"}));
    EXPECT_EQ(store.folderList()[0][1], fresh);

    EXPECT_EQ(store.addFolderWithName("Fresh", 0), nullptr);
    EXPECT_EQ(store.addFolderWithName("one.mp3", 0), nullptr);
    EXPECT_EQ(store.addFolderWithName("Cloud", 1), nullptr); // no cloud container
    EXPECT_EQ(root->children().size(), 4u);
}

TEST(RecordManager, EmptyStore)
{
    RecordManager &store = RecordManager::shared();
    const RecordItem::List roots = store.recordList();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_TRUE(roots[0]->children().empty());
    const RecordItem::Ptr folder = store.addFolderWithName("A", 0);
    EXPECT_EQ(roots[0]->children(), RecordItem::List {folder});
    EXPECT_EQ(store.folderList()[0].size(), 2u);
    EXPECT_TRUE(store.readDict().empty());
    EXPECT_FALSE(FileOps::exists(RecordManager::readFilePath()));
}

TEST(RecordManager, CloudContainerGivesASecondRoot)
{
    test::TempDir container;
    const auto cloud = std::make_shared<test::FolderCloud>(container.path());
    CloudProvider::setShared(cloud);
    const std::string cloudDocuments = Paths::join(container.path(), "Documents");
    makeTree(cloudDocuments, {{"here.m4a", 1}, {"Shared/"}});
    cloud->addPlaceholder(Paths::join(cloudDocuments, "away.m4a"));
    cloud->addPlaceholder(Paths::join(cloudDocuments, "notes.txt"));

    RecordManager &store = RecordManager::shared();
    const RecordItem::List roots = store.recordList();
    ASSERT_EQ(roots.size(), 2u);
    const RecordItem::Ptr root = roots[1];
    EXPECT_EQ(root->displayFilemame(), "iCloud");
    // Files not here yet are left out and start downloading, whatever their extension.
    EXPECT_EQ(names(root->children()), (std::vector<std::string> {"here.m4a", "Shared"}));
    auto started = cloud->startedDownloads();
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, (std::vector<std::string> {Paths::join(cloudDocuments, "away.m4a"), Paths::join(cloudDocuments, "notes.txt")}));
    EXPECT_EQ(childNamed(root, "here.m4a")->key(), key({"iCloud", "here.m4a"}));

    const RecordItem::Ptr folder = store.addFolderWithName("New", 1);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(FileOps::isDirectory(Paths::join(cloudDocuments, "New")));
    const auto sections = store.folderList();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[1][0]->fullPath(), cloudDocuments);
    EXPECT_EQ(sections[1], (RecordItem::List {sections[1][0], folder, childNamed(root, "Shared")}));
}

TEST(RecordManager, SweepDropsMarksOfVanishedFilesAndWritesOnce)
{
    makeTree(documents(""), {{"kept.mp3", 1}, {"Work/"}, {"Work/kept.m4a", 1}, {"odd \xE2\x86\x92 name.mp3", 1}});
    const std::vector<std::string> kept = {
        key({App, "kept.mp3"}),
        key({App, "Work", "kept.m4a"}),
        key({"iCloud", "far.mp3"}),        // no container: cannot be checked, so kept
        key({"Mein Gerät", "kept.mp3"}),   // another language's root: checked under Documents
    };
    std::vector<std::string> all = kept;
    for (const auto &k : {key({App, "gone.mp3"}), key({App, "Work", "gone.wav"}), key({App, "odd \xE2\x86\x92 name.mp3"})})
        all.push_back(k);
    writeBinaryMarks(all);
    MarksFileWatch watch;

    RecordManager &store = RecordManager::shared();
    store.readDict(); // the first read starts the sweep
    WorkerThreads::shared().joinAll();

    EXPECT_EQ(store.readDict(), unread(kept));
    EXPECT_EQ(marksOnDisk(), unread(kept));
    EXPECT_TRUE(FileOps::readFile(RecordManager::readFilePath()).value_or("").starts_with("<?xml"));
    EXPECT_EQ(watch.writes(), 1);
}

TEST(RecordManager, DamagedMarksFileCountsAsEmpty)
{
    test::writeFile(RecordManager::readFilePath(), "not a property list");
    RecordManager &store = RecordManager::shared();
    EXPECT_TRUE(store.readDict().empty());
    WorkerThreads::shared().joinAll();
    EXPECT_EQ(FileOps::readFile(RecordManager::readFilePath()), "not a property list");

    store.setRead(false, "k", false);
    EXPECT_EQ(FileOps::readFile(RecordManager::readFilePath()), "not a property list");
    store.setRead(false, "k", true); // unchanged: nothing to write
    EXPECT_EQ(FileOps::readFile(RecordManager::readFilePath()), "not a property list");
    store.setRead(false, "j", true);
    EXPECT_EQ(marksOnDisk(), unread({"j", "k"}));
}
