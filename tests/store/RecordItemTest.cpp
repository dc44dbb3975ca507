#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/core/WorkerThreads.h"
#include "store/RecordItem.h"
#include "store/RecordManager.h"
#include "tests/store/StoreFixtures.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using test::childNamed;
using test::documents;
using test::key;
using test::makeTree;
using test::names;

namespace {

const std::string App = "On My Device";

RecordItem::Ptr localRoot()
{
    return RecordManager::shared().localRoot();
}

std::optional<uint64_t> sizeOf(const std::string &relative)
{
    return FileOps::fileSize(documents(relative));
}

// Runs work in a child process that ends with _exit right after it: no later write, no
// destructors and no joined threads, as when the app quits or crashes at that moment. Answers
// whether work answered true.
bool inProcessEndingRightAfter(const std::function<bool()> &work)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(work() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> components(const std::string &relative)
{
    std::vector<std::string> parts;
    for (size_t start = 0, end; start <= relative.size(); start = end + 1) {
        end = std::min(relative.find('/', start), relative.size());
        parts.push_back(relative.substr(start, end - start));
    }
    return parts;
}

// The node at a path relative to the Documents root, loading the folders on the way.
RecordItem::Ptr nodeAt(const std::string &relative)
{
    RecordItem::Ptr node = localRoot();
    for (const std::string &name : components(relative))
        node = node ? childNamed(node, name) : nullptr;
    return node;
}

// The item key of a path relative to the Documents root.
std::string keyOf(const std::string &relative)
{
    std::string out = App;
    for (const std::string &name : components(relative))
        out += RecordManager::componentsSeparator() + name;
    return out;
}

PropertyList::Dictionary unreadAt(const std::string &folder, const std::vector<std::string> &paths)
{
    std::vector<std::string> keys;
    for (const std::string &path : paths)
        keys.push_back(keyOf(folder + "/" + path));
    return test::unread(keys);
}

} // namespace

TEST(RecordItem, ListingRules)
{
    makeTree(documents(""), {
        {"Memo.m4a", 1}, {"notes.txt", 1}, {"Talk.MP3", 1}, {"noextension", 1}, {".mp3", 1},
        {"Inbox/"}, {"Inbox/hidden.mp3", 1}, {"inbox/"}, {"x.wav", 1}, {"Archive.mp3/"},
        {"Sub/"}, {"Sub/Inbox/"}, {"Sub/Inbox/deeper.mp3", 1}, {"Sub/deep.aac", 1}, {"Sub/skip.ogg", 1},
        {"Formats/"}, {"Formats/a.MP3", 1}, {"Formats/b.aac", 1}, {"Formats/c.Mp4", 1}, {"Formats/d.m4a", 1},
        {"Formats/e.M4R", 1}, {"Formats/f.caf", 1}, {"Formats/g.AIFF", 1}, {"Formats/h.wav", 1},
        {"Formats/i.amr", 1}, {"Formats/j.aif", 1}, {"Formats/k.flac", 1}, {"Formats/l.mp3.txt", 1},
    });
    const RecordItem::Ptr root = localRoot();
    // Files first, then folders, each newest first.
    EXPECT_EQ(names(root->children()),
              (std::vector<std::string> {"x.wav", "Talk.MP3", "Memo.m4a", "Formats", "Sub", "Archive.mp3", "inbox"}));

    struct Case {
        const char *name;
        bool folder;
        const char *format;
        const char *displayName;
    };
    const Case cases[] = {
        {"x.wav", false, "wav", "x"},
        {"Talk.MP3", false, "mp3", "Talk"},
        {"Memo.m4a", false, "m4a", "Memo"},
        {"Sub", true, "", "Sub"},
        {"Archive.mp3", true, "mp3", "Archive.mp3"},
        {"inbox", true, "", "inbox"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RecordItem::Ptr item = childNamed(root, c.name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->isFolder(), c.folder);
        EXPECT_EQ(item->format(), c.format);
        EXPECT_EQ(item->displayFilemame(), c.displayName);
        EXPECT_EQ(item->parent(), root);
        EXPECT_EQ(item->childrenIsLoad(), false);
    }
    EXPECT_EQ(names(childNamed(root, "Sub")->children()), std::vector<std::string> {"deep.aac"});
    EXPECT_EQ(names(childNamed(root, "Formats")->children()),
              (std::vector<std::string> {"i.amr", "h.wav", "g.AIFF", "f.caf", "e.M4R", "d.m4a", "c.Mp4", "b.aac", "a.MP3"}));
}

TEST(RecordItem, KeyAndPathFollowTheTree)
{
    makeTree(documents(""), {{"Work/"}, {"Work/Memo.m4a", 1}});
    const RecordItem::Ptr root = localRoot();
    const RecordItem::Ptr work = childNamed(root, "Work");
    const RecordItem::Ptr memo = childNamed(work, "Memo.m4a");
    ASSERT_TRUE(memo);

    EXPECT_EQ(RecordManager::componentsSeparator(), " \xE2\x86\x92 ");
    EXPECT_EQ(root->key(), App);
    EXPECT_EQ(memo->key(), "On My Device \xE2\x86\x92 Work \xE2\x86\x92 Memo.m4a");
    EXPECT_EQ(memo->fullPath(), documents("Work/Memo.m4a"));

    // Renaming an ancestor changes the key and the path of everything below it.
    ASSERT_TRUE(work->rename("Projects"));
    EXPECT_EQ(memo->key(), key({App, "Projects", "Memo.m4a"}));
    EXPECT_EQ(memo->fullPath(), documents("Projects/Memo.m4a"));
    EXPECT_TRUE(FileOps::exists(memo->fullPath()));
}

TEST(RecordItem, DetailTexts)
{
    makeTree(documents(""), {
        {"Talk.mp3", 1000}, {"Box/"}, {"Box/a.m4a", 1000}, {"Box/b.wav", 2000}, {"Box/Inner/"}, {"Box/Inner/c.aac", 1000},
        {"Single/"}, {"Single/d.mp3", 1000},
    });
    const std::string &separator = RecordManager::componentsSeparator();
    const RecordItem::Ptr root = localRoot();
    const RecordItem::Ptr talk = childNamed(root, "Talk.mp3");
    const RecordItem::Ptr box = childNamed(root, "Box");

    EXPECT_EQ(talk->displayIntro(), "mp3" + separator + "1 KB");
    EXPECT_FALSE(talk->hasDuration());
    talk->setDuration(75.5);
    EXPECT_EQ(talk->displayIntro(), "mp3" + separator + "1 KB" + separator + "01:15.50");
    EXPECT_EQ(talk->fullDisplayIntro(), key({App, "Talk.mp3", "mp3", "1 KB", "01:15.50"}));

    // A folder never opened is counted on disk, at every depth, without being loaded: the
    // counts above it are whole from the start and stay so as its folders are opened.
    EXPECT_EQ(box->displayIntro(), "3 Recordings" + separator + "4 KB");
    EXPECT_FALSE(box->childrenIsLoad());
    EXPECT_EQ(root->count(), 5);
    EXPECT_EQ(root->size(), 6000u);
    box->children();
    EXPECT_EQ(box->displayIntro(), "3 Recordings" + separator + "4 KB");
    childNamed(box, "Inner")->children();
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->size(), 4000u);
    EXPECT_EQ(box->displayIntro(), "3 Recordings" + separator + "4 KB");
    EXPECT_EQ(root->count(), 5);
    const RecordItem::Ptr single = childNamed(root, "Single");
    single->children();
    EXPECT_EQ(single->displayIntro(), "1 Recording" + separator + "1 KB") << "one, in the singular";

    // An empty folder counts none, opened or not.
    ASSERT_EQ(FileOps::createDirectories(documents("Empty")), 0);
    const RecordItem::Ptr empty = RecordItem::initWithPath("Empty");
    empty->setParent(root);
    EXPECT_EQ(empty->displayIntro(), "0 Recordings");
}

TEST(RecordItem, AFilesSizeIsReadOnceAndFollowsTheFileWhenTheStoreNextReadsItsStatus)
{
    makeTree(documents(""), {{"Talk.mp3", 1000}});
    const RecordItem::Ptr talk = childNamed(localRoot(), "Talk.mp3");
    EXPECT_EQ(talk->size(), 1000u) << "from the listing";
    FileOps::writeAtomically(documents("Talk.mp3"), std::string(3000, 'x'));
    EXPECT_EQ(talk->size(), 1000u) << "kept, not read again";
    ASSERT_TRUE(talk->date());
    EXPECT_EQ(talk->size(), 3000u) << "the file's status read for its date brings the new size";
}

TEST(RecordItem, RenameKeepsTheExtensionAndNeverReplaces)
{
    makeTree(documents(""), {{"Memo.MP3", 10}, {"Other.mp3", 20}, {"Folder/"}});
    const RecordItem::Ptr root = localRoot();
    const RecordItem::Ptr memo = childNamed(root, "Memo.MP3");
    const RecordItem::Ptr folder = childNamed(root, "Folder");

    memo->setIsRead(false);
    ASSERT_TRUE(memo->rename("Talk"));
    EXPECT_EQ(memo->filename(), "Talk.mp3");
    EXPECT_EQ(sizeOf("Talk.mp3"), 10u);
    EXPECT_FALSE(FileOps::exists(documents("Memo.MP3")));
    // The mark stays under the old key; the new key reads as read.
    EXPECT_TRUE(memo->isRead());

    EXPECT_FALSE(memo->rename("Other"));
    EXPECT_EQ(memo->filename(), "Talk.mp3");
    EXPECT_EQ(sizeOf("Talk.mp3"), 10u);
    EXPECT_EQ(sizeOf("Other.mp3"), 20u);

    for (const std::string &name : {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(folder->rename(name)) << name;
        EXPECT_EQ(folder->filename(), "Folder");
    }
    EXPECT_TRUE(FileOps::isDirectory(documents("Folder")));
    ASSERT_TRUE(folder->rename("Plans.v2"));
    EXPECT_EQ(folder->filename(), "Plans.v2");
    EXPECT_TRUE(FileOps::isDirectory(documents("Plans.v2")));
}

TEST(RecordItem, MoveTakesTheNextFreeName)
{
    makeTree(documents(""), {{"a.mp3", 1}, {"b.MP3", 2}, {"Dest/"}, {"Dest/a.mp3", 3}, {"Dest/a~1.mp3", 4}});
    const RecordItem::Ptr root = localRoot();
    const RecordItem::Ptr a = childNamed(root, "a.mp3");
    const RecordItem::Ptr b = childNamed(root, "b.MP3");
    const RecordItem::Ptr dest = childNamed(root, "Dest");

    EXPECT_EQ(a->moveTo(dest), RecordItem::List {a});
    EXPECT_EQ(a->filename(), "a~2.mp3");
    EXPECT_EQ(sizeOf("Dest/a~2.mp3"), 1u);
    EXPECT_EQ(sizeOf("Dest/a.mp3"), 3u);
    EXPECT_EQ(sizeOf("Dest/a~1.mp3"), 4u);
    EXPECT_EQ(dest->children().front(), a);
    EXPECT_EQ(a->parent(), dest);
    EXPECT_EQ(childNamed(root, "a.mp3"), nullptr);
    EXPECT_FALSE(a->isRead());

    // Into the folder that holds it: renamed in place, extension case kept, moved to the top.
    EXPECT_EQ(b->moveTo(root), RecordItem::List {b});
    EXPECT_EQ(b->filename(), "b~1.MP3");
    EXPECT_EQ(sizeOf("b~1.MP3"), 2u);
    EXPECT_EQ(root->children().front(), b);
    EXPECT_FALSE(b->isRead());

    // Each move has written its marks.
    const PropertyList::Dictionary expected {{key({App, "Dest", "a~2.mp3"}), true}, {key({App, "b~1.MP3"}), true}};
    EXPECT_EQ(test::marksOnDisk(), expected);
}

// The moves of one recording, of several and of a folder, each in a process that ends right
// after the move: the marks are on disk at once, and a new process sees the moved files unread.
TEST(RecordItem, MovedFilesStayUnreadAfterAQuitRightAfterTheMove)
{
    struct Case {
        std::string folder;
        std::vector<std::string> selection;
        std::vector<std::string> landed;
    };
    const Case cases[] = {
        {"One", {"a.wav"}, {"a.wav"}},
        {"Several", {"a.wav", "b.m4a"}, {"a~1.wav", "b.m4a"}},
        {"Folder", {"F"}, {"x.m4a", "y.wav"}},
    };
    makeTree(documents(""), {
        {"One/a.wav", 1}, {"One/Target/"},
        {"Several/a.wav", 1}, {"Several/b.m4a", 1}, {"Several/Target/a.wav", 1},
        {"Folder/F/x.m4a", 1}, {"Folder/F/G/y.wav", 1}, {"Folder/Target/"},
    });
    // This process never uses the store: each step runs in a new one, as after a launch.
    for (const Case &c : cases) {
        ASSERT_TRUE(inProcessEndingRightAfter([&c] {
            const RecordItem::Ptr folder = childNamed(localRoot(), c.folder);
            RecordItem::List items;
            for (const std::string &name : c.selection)
                items.push_back(childNamed(folder, name));
            const RecordItem::Ptr target = childNamed(folder, "Target");
            const RecordItem::List moved = items.size() == 1 ? items.front()->moveTo(target)
                                                             : RecordItem::moveItems(items, target);
            return names(moved) == c.landed;
        })) << c.folder;
        const PropertyList::Dictionary marks = test::marksOnDisk();
        for (const std::string &name : c.landed)
            EXPECT_EQ(marks.count(key({App, c.folder, "Target", name})), 1u) << c.folder << "/" << name;
        EXPECT_TRUE(inProcessEndingRightAfter([&c] {
            const RecordItem::Ptr target = childNamed(childNamed(localRoot(), c.folder), "Target");
            return std::all_of(c.landed.begin(), c.landed.end(),
                               [&target](const std::string &name) { return !childNamed(target, name)->isRead(); });
        })) << c.folder << ": read after a new launch";
    }
}

TEST(RecordItem, FolderMoveFlattensItsFiles)
{
    makeTree(documents(""), {
        {"H/"}, {"H/old.wav", 1}, {"F/"}, {"F/x.m4a", 1}, {"F/notes.txt", 1}, {"F/G/"}, {"F/G/y.wav", 1},
    });
    const RecordItem::Ptr root = localRoot();
    const RecordItem::Ptr f = childNamed(root, "F");
    const RecordItem::Ptr h = childNamed(root, "H");
    const RecordItem::Ptr g = childNamed(f, "G");
    const RecordItem::Ptr x = childNamed(f, "x.m4a");
    const RecordItem::Ptr y = childNamed(g, "y.wav");

    EXPECT_EQ(f->moveTo(h), (RecordItem::List {x, y}));
    EXPECT_EQ(h->children(), (RecordItem::List {y, x, childNamed(h, "old.wav")}));
    for (const auto &moved : {x, y}) {
        EXPECT_EQ(moved->parent(), h);
        EXPECT_FALSE(moved->isRead());
    }
    EXPECT_TRUE(FileOps::exists(documents("H/x.m4a")));
    EXPECT_TRUE(FileOps::exists(documents("H/y.wav")));
    // The folders stay, emptied of recordings; other files stay in them.
    EXPECT_TRUE(FileOps::exists(documents("F/notes.txt")));
    EXPECT_TRUE(FileOps::isDirectory(documents("F/G")));
    EXPECT_FALSE(FileOps::exists(documents("F/x.m4a")));
    EXPECT_EQ(f->children(), RecordItem::List {g});
    EXPECT_TRUE(g->children().empty());
}

TEST(RecordItem, RemoveDeletesAndClearsMarks)
{
    makeTree(documents(""), {{"keep.mp3", 1}, {"gone.mp3", 1}, {"Dir/"}, {"Dir/in.mp3", 1}, {"Other/"}});
    RecordManager &store = RecordManager::shared();
    const RecordItem::Ptr root = store.localRoot();
    const RecordItem::Ptr gone = childNamed(root, "gone.mp3");
    const RecordItem::Ptr dir = childNamed(root, "Dir");
    const RecordItem::Ptr other = childNamed(root, "Other");
    const RecordItem::Ptr inside = childNamed(dir, "in.mp3");
    gone->setIsRead(false);
    inside->setIsRead(false);
    childNamed(root, "keep.mp3")->setIsRead(false);

    EXPECT_FALSE(root->removeFromChildren(inside)); // not a child of the root
    EXPECT_FALSE(root->remove());                   // a root has no parent to ask
    EXPECT_TRUE(gone->remove());
    EXPECT_FALSE(FileOps::exists(documents("gone.mp3")));
    EXPECT_EQ(childNamed(root, "gone.mp3"), nullptr);

    EXPECT_EQ(store.folderList().front(), (RecordItem::List {store.folderList().front().front(), other, dir}));
    const test::MarksFileWatch watch;
    EXPECT_EQ(root->removeChildren({dir, other}), (RecordItem::List {dir, other}));
    EXPECT_EQ(watch.writes(), 1);
    EXPECT_FALSE(FileOps::exists(documents("Dir")));
    EXPECT_EQ(names(root->children()), std::vector<std::string> {"keep.mp3"});
    EXPECT_EQ(store.folderList().front().size(), 1u);
    EXPECT_EQ(test::marksOnDisk(), (PropertyList::Dictionary {{key({App, "keep.mp3"}), true}}));
}

// A delete of a folder or of several rows, each in a process that ends right after it: the
// marks file is written once (none when no deleted recording was unread) and holds exactly the
// marks of the recordings that are left.
TEST(RecordItem, ADeleteWritesTheMarksOnceAndKeepsOnlyThoseLeft)
{
    struct Case {
        std::string folder;
        std::vector<std::string> selection;
        std::vector<std::string> unreadBefore;
        std::vector<std::string> unreadAfter;
        int writes;
    };
    const std::vector<std::string> all = {"Memos/a.m4a", "Memos/c.mp3", "Memos/Deep/d.m4a", "Memos2/e.m4a",
                                          "Memos x.m4a", "Talks/t1.m4a"};
    const Case cases[] = {
        {"Folder", {"Memos"}, all, {"Memos2/e.m4a", "Memos x.m4a", "Talks/t1.m4a"}, 1},
        {"Rows", {"Memos/a.m4a", "Talks/t1.m4a", "Memos/b.wav", "Memos x.m4a", "Memos/Deep"}, all,
         {"Memos/c.mp3", "Memos2/e.m4a"}, 1},
        {"AllRead", {"Memos/b.wav", "Talks/t2.m4a"}, all, all, 0},
    };
    for (const Case &c : cases) {
        std::vector<test::Entry> tree;
        for (const char *path : {"Memos/a.m4a", "Memos/b.wav", "Memos/c.mp3", "Memos/Deep/d.m4a",
                                        "Memos2/e.m4a", "Memos x.m4a", "Talks/t1.m4a", "Talks/t2.m4a"})
            tree.push_back({c.folder + "/" + path, 1});
        makeTree(documents(""), tree);
        ASSERT_EQ(PropertyList::write(RecordManager::readFilePath(), unreadAt(c.folder, c.unreadBefore)), 0);
        const test::MarksFileWatch watch;

        // This process never uses the store: each delete runs in a new one, as after a launch.
        ASSERT_TRUE(inProcessEndingRightAfter([&c] {
            RecordManager::shared().readDict(); // the launch's sweep, which finds nothing to drop
            WorkerThreads::shared().joinAll();
            RecordItem::List items;
            for (const std::string &path : c.selection)
                items.push_back(nodeAt(c.folder + "/" + path));
            const RecordItem::List removed = RecordItem::removeItems(items);
            return std::is_permutation(removed.begin(), removed.end(), items.begin(), items.end());
        })) << c.folder;
        EXPECT_EQ(watch.writes(), c.writes) << c.folder;
        EXPECT_EQ(test::marksOnDisk(), unreadAt(c.folder, c.unreadAfter)) << c.folder;
        for (const std::string &path : c.selection)
            EXPECT_FALSE(FileOps::exists(documents(c.folder + "/" + path))) << c.folder << "/" << path;
    }
}

TEST(RecordItem, RemovedItemsLeaveTheirOwnFolders)
{
    makeTree(documents(""), {{"A/x.m4a", 1}, {"A/y.m4a", 1}, {"B/z.m4a", 1}});
    const RecordItem::Ptr x = nodeAt("A/x.m4a");
    const RecordItem::Ptr z = nodeAt("B/z.m4a");
    EXPECT_EQ(RecordItem::removeItems({x, localRoot(), z}), (RecordItem::List {x, z})); // a root is skipped
    EXPECT_EQ(names(nodeAt("A")->children()), std::vector<std::string> {"y.m4a"});
    EXPECT_TRUE(nodeAt("B")->children().empty());
}
