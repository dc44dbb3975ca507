// The folder picker's sections, its new folders and the move into the folder it gives.
#include "files/FolderPicker.h"
#include "platform/core/FileOps.h"
#include "platform/core/LocalizedStrings.h"
#include "store/RecordManager.h"
#include "tests/store/StoreFixtures.h"

#include <gtest/gtest.h>

namespace {

// Each case gives the folders to leave out and the rows the single section should then hold; "/"
// is the tree's root and shows only when the root is not left out, and Old/inner is never listed
// in any case.
TEST(FolderPicker, LeavesOutTheSelectionsParentsAndFolders)
{
    test::makeTree(test::documents(""), {{"Old/"}, {"Old/inner/"}, {"Other/"}, {"top.mp3", 10}, {"Old/in.mp3", 10}});
    RecordManager &store = RecordManager::shared();
    const auto root = store.localRoot();
    const auto old = test::childNamed(root, "Old");
    const struct {
        const char *name;
        RecordItem::List notDisplayFolder;
        std::vector<std::string> rows;
    } cases[] = {
        {"a top-level recording", {root}, {"Other", "Old"}},
        {"a top-level folder", {root, old}, {"Other"}},
        {"a recording in a folder", {old}, {"/", "Other"}},
    };
    // A fresh picker per case keeps one case's left-out folders from carrying into the next.
    for (const auto &c : cases) {
        FolderPicker picker;
        picker.setNotDisplayFolder(c.notDisplayFolder);
        picker.reloadData();
        ASSERT_EQ(picker.groupList().size(), 1u) << "no cloud container, one section";
        std::vector<std::string> rows;
        for (const auto &entry : picker.groupList()[0])
            rows.push_back(entry->displayFilemame());
        EXPECT_EQ(rows, c.rows) << c.name;
    }
    FolderPicker picker;
    picker.setNotDisplayFolder({old});
    picker.reloadData();
    // With only Old left out, row 0 is the root and row 1 is Other, the same order as the third
    // case's rows.
    EXPECT_EQ(picker.folderAt(0, 0), root) << "\"/\" stands for the tree's root";
    EXPECT_EQ(picker.folderAt(0, 1), test::childNamed(root, "Other"));
    EXPECT_STREQ(FolderPicker::titleKeyForSection(0), "App");
    EXPECT_STREQ(FolderPicker::titleKeyForSection(1), "iCloud");
}

TEST(FolderPicker, MakesNewFoldersAndRefusesInboxEmptyDotAndTakenNames)
{
    test::makeTree(test::documents(""), {{"Taken/"}});
    FolderPicker picker;
    picker.reloadData();
    const struct {
        const char *typed;
        bool made;
    } cases[] = {{"Fresh", true}, {"Inbox", false}, {"", false}, {".", false}, {"Taken", false}, {"Fresh", false},
                 {"a/b", true}};
    for (const auto &c : cases) {
        // Cases run in order against one picker, so the second "Fresh" is refused because the
        // first already made it, and "a/b" is cleaned into "a-b" before the folder is made.
        const auto folder = picker.addFolder(FolderPicker::cleanedName(c.typed), 0);
        EXPECT_EQ(folder != nullptr, c.made) << c.typed;
        if (folder) {
            EXPECT_EQ(picker.groupList()[0].at(1), folder) << "a new folder comes right after \"/\"";
            // The folder must exist on disk, not only as a row in the list.
            EXPECT_TRUE(FileOps::isDirectory(folder->fullPath()));
        }
    }
    // A refused name leaves nothing behind on disk.
    EXPECT_FALSE(FileOps::exists(test::documents("Inbox")));
    EXPECT_TRUE(FileOps::isDirectory(test::documents("a-b")));
}

TEST(FolderPicker, TheChosenFolderTakesOneOrSeveralItems)
{
    test::makeTree(test::documents(""), {{"one.mp3", 10}, {"two.mp3", 20}, {"three.mp3", 30}});
    RecordManager &store = RecordManager::shared();
    const auto root = store.localRoot();
    FolderPicker picker;
    picker.reloadData();
    // Target is made under the root, so once the root is left out and the list reloaded, Target is
    // the only folder and sits at row 0.
    const auto target = picker.addFolder("Target", 0);
    ASSERT_NE(target, nullptr);
    picker.setNotDisplayFolder({root});
    picker.reloadData();
    ASSERT_EQ(picker.folderAt(0, 0), target);

    // A single item is moved first, then two together, each pass into the same Target.
    const std::vector<std::vector<std::string>> selections = {{"one.mp3"}, {"two.mp3", "three.mp3"}};
    for (const auto &selection : selections) {
        RecordItem::List items;
        for (const auto &name : selection)
            items.push_back(test::childNamed(root, name));
        RecordItem::moveItems(items, picker.folderAt(0, 0));
        // The marks are read once per pass, after the move, and each moved name's key is built
        // from the localized "App" title, the folder and the name.
        const auto marks = test::marksOnDisk();
        for (const auto &name : selection) {
            EXPECT_TRUE(FileOps::exists(test::documents("Target/" + name)));
            EXPECT_FALSE(FileOps::exists(test::documents(name)));
            ASSERT_NE(test::childNamed(target, name), nullptr);
            const std::string key = test::key({localized("App"), "Target", name});
            EXPECT_EQ(store.readDict().count(key), 1u) << "unread after the move";
            EXPECT_EQ(marks.count(key), 1u) << "written with the move";
        }
    }
}

} // namespace
