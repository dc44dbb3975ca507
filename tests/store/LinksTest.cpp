#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "store/RecordItem.h"
#include "store/RecordManager.h"
#include "tests/store/StoreFixtures.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using test::childNamed;
using test::documents;
using test::makeTree;
using test::names;

namespace {

// Symbolic links a user made in the recordings folder, leading to a folder outside the app's
// home (with recordings of its own), back up the tree, and to outside files.
class LinksTest : public testing::Test {
protected:
    void SetUp() override
    {
        makeTree(outside_.path(), {{"ext1.m4a", 11}, {"ext2.wav", 12}, {"Deeper/"}, {"Deeper/ext3.mp3", 13}, {"solo.mp3", 14}});
        makeTree(documents(""), {{"own.m4a", 1}, {"H/"}, {"F/"}, {"F/x.m4a", 2}});
        link(outside_.path(), "Out");                    // a folder outside
        link(documents(""), "F/Up");                      // back to the root
        link(documents("F"), "F/Self");                   // to itself
        link(documents("H"), "ToH");                      // a folder inside the roots
        link(Paths::join(outside_.path(), "solo.mp3"), "solo.mp3"); // a file outside
        ASSERT_EQ(::symlink(documents("").c_str(), Paths::join(outside_.path(), "Home").c_str()), 0);
        before_ = outsideFiles();
    }

    static void link(const std::string &target, const std::string &name)
    {
        ASSERT_EQ(::symlink(target.c_str(), documents(name).c_str()), 0) << name;
    }

    // Every file below the outside folder with its content (links not followed).
    std::map<std::string, std::string> outsideFiles() const
    {
        std::map<std::string, std::string> files;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(outside_.path()))
            if (entry.is_regular_file() && !entry.is_symlink())
                files[entry.path().string()] = FileOps::readFile(entry.path().string()).value_or("?");
        return files;
    }

    void expectOutsideIntact() const { EXPECT_EQ(outsideFiles(), before_); }

    static RecordItem::Ptr root() { return RecordManager::shared().localRoot(); }

    test::TempDir outside_;
    std::map<std::string, std::string> before_;
};

// The files of the whole tree, every folder opened; a loop would never end, so the walk stops
// (and fails) below a depth no real tree here reaches.
std::vector<std::string> walk(const RecordItem::Ptr &node, int depth = 0)
{
    std::vector<std::string> files;
    if (depth > 8) {
        ADD_FAILURE() << "the tree goes on below " << node->fullPath();
        return files;
    }
    for (const auto &child : node->children()) {
        if (!child->isFolder()) {
            files.push_back(child->key());
            continue;
        }
        const auto below = walk(child, depth + 1);
        files.insert(files.end(), below.begin(), below.end());
    }
    return files;
}

// Names in alphabetical order: a link's date is its target's, so listing order says little.
std::vector<std::string> sortedNames(const RecordItem::List &items)
{
    auto sorted = names(items);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

TEST_F(LinksTest, ListingShowsLinkedFoldersAndNeverLoops)
{
    EXPECT_EQ(sortedNames(root()->children()), (std::vector<std::string>{"F", "H", "Out", "ToH", "own.m4a", "solo.mp3"}));
    // The links back to the root and to F itself are not listed; the outside folder is, and
    // its own link back home is not.
    EXPECT_EQ(names(childNamed(root(), "F")->children()), std::vector<std::string>{"x.m4a"});
    EXPECT_EQ(sortedNames(childNamed(root(), "Out")->children()),
              (std::vector<std::string>{"Deeper", "ext1.m4a", "ext2.wav", "solo.mp3"}));
    EXPECT_EQ(walk(root()).size(), 7u);
    // The folder picker offers no folder outside the roots.
    const auto folders = RecordManager::shared().folderList().front();
    EXPECT_EQ(sortedNames(RecordItem::List(folders.begin() + 1, folders.end())), (std::vector<std::string>{"F", "H", "ToH"}));
}

TEST_F(LinksTest, NothingMovesIntoOrOutOfAFolderOutside)
{
    const auto out = [] { return childNamed(root(), "Out"); };
    struct Case {
        const char *name;
        std::function<RecordItem::Ptr()> source;
        std::function<RecordItem::Ptr()> destination;
    };
    const Case cases[] = {
        {"a recording into the outside folder", [] { return childNamed(root(), "own.m4a"); }, out},
        {"a folder's recordings into the outside folder", [] { return childNamed(root(), "F"); }, out},
        {"into a folder below the outside folder", [] { return childNamed(root(), "own.m4a"); },
         [&] { return childNamed(out(), "Deeper"); }},
        {"an outside recording into the root", [&] { return childNamed(out(), "ext1.m4a"); }, root},
        {"the outside folder's recordings into a folder", out, [] { return childNamed(root(), "H"); }},
        {"from below the outside folder", [&] { return childNamed(childNamed(out(), "Deeper"), "ext3.mp3"); }, root},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = c.source();
        const auto destination = c.destination();
        ASSERT_TRUE(source && destination);
        const std::string path = source->fullPath();
        EXPECT_TRUE(source->moveTo(destination).empty());
        EXPECT_EQ(source->fullPath(), path);
        EXPECT_TRUE(FileOps::exists(path));
    }
    expectOutsideIntact();
    EXPECT_EQ(names(childNamed(root(), "H")->children()), std::vector<std::string>{});
    EXPECT_TRUE(FileOps::exists(documents("own.m4a")));
    EXPECT_TRUE(FileOps::exists(documents("F/x.m4a")));

    // A link to a file outside is moved as the link it is; its target stays where it was.
    const auto solo = childNamed(root(), "solo.mp3");
    EXPECT_EQ(solo->moveTo(childNamed(root(), "H")), RecordItem::List{solo});
    EXPECT_TRUE(FileOps::isLink(documents("H/solo.mp3")));
    expectOutsideIntact();
}

TEST_F(LinksTest, AFolderMoveFollowsNoLinkBelowIt)
{
    // F holds x.m4a and links back to the root and to itself: only x.m4a moves, once, by its
    // own name, and the root's recordings stay where they are.
    makeTree(documents(""), {{"F/Inner/"}, {"F/Inner/y.wav", 3}});
    link(outside_.path(), "F/Inner/Away");
    const auto f = childNamed(root(), "F");
    const auto moved = f->moveTo(childNamed(root(), "H"));
    EXPECT_EQ(names(moved), (std::vector<std::string>{"x.m4a", "y.wav"}));
    EXPECT_EQ(names(childNamed(root(), "H")->children()), (std::vector<std::string>{"y.wav", "x.m4a"}));
    EXPECT_TRUE(FileOps::exists(documents("own.m4a")));
    EXPECT_TRUE(FileOps::exists(documents("H/x.m4a")));
    expectOutsideIntact();

    // A move into a link to a folder inside the roots lands in that folder.
    const auto own = childNamed(root(), "own.m4a");
    EXPECT_EQ(own->moveTo(childNamed(root(), "ToH")), RecordItem::List{own});
    EXPECT_TRUE(FileOps::exists(documents("H/own.m4a")));
}

TEST_F(LinksTest, DeletingALinkRemovesOnlyTheLink)
{
    const auto out = childNamed(root(), "Out");
    const auto solo = childNamed(root(), "solo.mp3");
    const auto up = std::filesystem::path(documents("F/Up"));
    EXPECT_EQ(root()->removeChildren({out, solo}), (RecordItem::List{out, solo}));
    EXPECT_FALSE(FileOps::isLink(documents("Out")));
    EXPECT_FALSE(FileOps::isLink(documents("solo.mp3")));
    expectOutsideIntact();
    // Deleting a folder that holds a link back to the root leaves the root and its recordings.
    EXPECT_TRUE(childNamed(root(), "F")->remove());
    EXPECT_FALSE(FileOps::exists(documents("F")));
    EXPECT_TRUE(FileOps::exists(documents("own.m4a")));
    EXPECT_TRUE(FileOps::isDirectory(documents("H")));
}

// Files that arrive (an import's copy, a watch's transfer) never write through a link that
// holds their name: they take the next free name, and the link's target stays as it was.
TEST_F(LinksTest, ArrivingFilesNeverWriteThroughALink)
{
    const test::TempDir incoming;
    test::writeFile(incoming.file("solo.mp3"), "imported");
    test::writeFile(incoming.file("sent.mp3"), "sent");
    link(Paths::join(outside_.path(), "missing.mp3"), "sent.mp3"); // a dangling link
    int error = 0;
    EXPECT_EQ(FileOps::copyToFreeName(incoming.file("solo.mp3"), documents(""), "solo.mp3", &error), documents("solo~1.mp3"));
    EXPECT_EQ(FileOps::moveToFreeName(incoming.file("sent.mp3"), documents(""), "sent.mp3", &error), "sent~1.mp3");
    EXPECT_EQ(FileOps::readFile(documents("solo~1.mp3")), "imported");
    EXPECT_EQ(FileOps::readFile(documents("sent~1.mp3")), "sent");
    EXPECT_FALSE(FileOps::exists(Paths::join(outside_.path(), "missing.mp3")));
    expectOutsideIntact();
}
