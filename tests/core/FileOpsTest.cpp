#include "platform/core/FileOps.h"
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(FileOps, MoveNeverReplacesAnExistingTarget)
{
    test::TempDir dir;
    test::writeFile(dir.file("a.mp3"), "new");
    test::writeFile(dir.file("b.mp3"), "old");

    EXPECT_EQ(FileOps::moveNoReplace(dir.file("a.mp3"), dir.file("b.mp3")), EEXIST);
    EXPECT_EQ(FileOps::readFile(dir.file("b.mp3")), "old");
    EXPECT_EQ(FileOps::readFile(dir.file("a.mp3")), "new");

    EXPECT_EQ(FileOps::moveNoReplace(dir.file("a.mp3"), dir.file("c.mp3")), 0);
    EXPECT_FALSE(FileOps::exists(dir.file("a.mp3")));
    EXPECT_EQ(FileOps::readFile(dir.file("c.mp3")), "new");
}

TEST(FileOps, ListingSkipsDotEntriesAndDirectoriesFollowLinks)
{
    test::TempDir dir;
    FileOps::createDirectories(dir.file("folder/inner"));
    test::writeFile(dir.file("file.wav"), "x");
    ASSERT_EQ(::symlink(dir.file("folder").c_str(), dir.file("link").c_str()), 0);

    auto names = FileOps::listDirectory(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"file.wav", "folder", "link"}));
    EXPECT_TRUE(FileOps::isDirectory(dir.file("link")));
    EXPECT_FALSE(FileOps::isDirectory(dir.file("file.wav")));
    EXPECT_TRUE(FileOps::listDirectory(dir.file("missing")).empty());
}

TEST(FileOps, RecursiveRemovalDoesNotFollowLinks)
{
    test::TempDir dir;
    test::TempDir outside;
    test::writeFile(outside.file("keep.txt"), "keep");
    FileOps::createDirectories(dir.file("tree/sub"));
    test::writeFile(dir.file("tree/sub/x"), "x");
    ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("tree/link").c_str()), 0);

    EXPECT_EQ(FileOps::removeRecursive(dir.file("tree")), 0);
    EXPECT_FALSE(FileOps::exists(dir.file("tree")));
    EXPECT_EQ(FileOps::readFile(outside.file("keep.txt")), "keep");
}

TEST(FileOps, AtomicWriteLeavesTheOldContentWhenItFails)
{
    test::TempDir dir;
    const std::string path = dir.file("settings.plist");
    ASSERT_EQ(FileOps::writeAtomically(path, "first", 0600), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A directory that cannot take the temporary file makes the write fail.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    const int result = FileOps::writeAtomically(path, "second", 0600);
    ::chmod(dir.path().c_str(), 0700);
    if (::geteuid() != 0) { // root writes anyway
        EXPECT_NE(result, 0);
    }
    if (result != 0) {
        EXPECT_EQ(FileOps::readFile(path), "first");
    }
}

TEST(FileOps, CreationDateAndSize)
{
    test::TempDir dir;
    test::writeFile(dir.file("a"), "12345");
    EXPECT_EQ(FileOps::fileSize(dir.file("a")), 5u);
    ASSERT_TRUE(FileOps::creationDate(dir.file("a")));
    EXPECT_NEAR(*FileOps::creationDate(dir.file("a")), double(::time(nullptr)), 5.0);
    EXPECT_FALSE(FileOps::fileSize(dir.file("missing")));
    EXPECT_TRUE(FileOps::freeSpace(dir.path()).value_or(0) > 0);
}
